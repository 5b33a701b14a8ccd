// One authenticated road to the maker's cloud API: the account's ID token,
// refreshed when it is about to expire, network retries and one retry after 401.
import { accountErrorText, loadedAccountSource, waitForAccountUser } from './auth-link';
import { serviceSettings } from './settings';

const REFRESH_WHEN_LEFT_MS = 300_000;
const NETWORK_ATTEMPTS = 3;
const NETWORK_RETRY_MS = 1_200;

/** A built address without a trailing "/api" or "/api/". */
export function stripApiSuffix(url: string): string {
  return url.replace(/\/api\/?$/, '');
}

let base: string | null = null;

export function getApiBaseUrl(): string {
  base ??= stripApiSuffix(serviceSettings().aiServiceUrl);
  return base;
}

/** The built address as it is ("…/api" kept): the image client, the library and the slides. */
export function getServiceUrl(): string {
  return serviceSettings().aiServiceUrl;
}

function originOf(url: string): string | null {
  try {
    return new URL(url, typeof location === 'undefined' ? undefined : location.href).origin;
  } catch {
    return null;
  }
}

/** The ID token travels only to the cloud API and the community endpoint. */
export function mayCarryToken(url: string): boolean {
  const target = originOf(url);
  if (!target) return false;
  const s = serviceSettings();
  return target === originOf(getApiBaseUrl() || 'x:') || target === originOf(s.aiServiceUrl) || target === originOf(s.communityWorkerUrl);
}

/** The Authorization header of the signed-in account, or none. */
export async function getAuthHeaders(forceRefresh = false): Promise<Record<string, string>> {
  try {
    const user = await waitForAccountUser(forceRefresh ? 500 : 2_500);
    if (!user) return {};
    let token: string;
    if (forceRefresh) token = await user.getIdToken(true);
    else {
      try {
        const result = await user.getIdTokenResult();
        const left = Date.parse(result.expirationTime) - Date.now();
        token = left < REFRESH_WHEN_LEFT_MS ? await user.getIdToken(true) : result.token;
      } catch {
        token = await user.getIdToken();
      }
    }
    return token ? { Authorization: 'Bearer ' + token } : {};
  } catch (e) {
    console.warn('⚠️ getAuthHeaders error:', accountErrorText(e));
    return {};
  }
}

/** The current account's token without waiting or refreshing (the image client's rule). */
export async function currentIdToken(): Promise<string | null> {
  const user = loadedAccountSource()?.currentUser ?? null;
  if (!user) return null;
  try {
    return await user.getIdToken();
  } catch (e) {
    console.warn('[Cloud] token read failed:', accountErrorText(e));
    return null;
  }
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

function isNetworkError(e: unknown): boolean {
  const m = e instanceof Error ? e.message : String(e);
  return m.includes('Load failed') || m.includes('Failed to fetch') || m.includes('network');
}

async function fetchWithRetries(url: string, init: RequestInit): Promise<Response> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await fetch(url, init);
    } catch (e) {
      if (!isNetworkError(e) || attempt >= NETWORK_ATTEMPTS) throw e;
      const message = e instanceof Error ? e.message : String(e);
      console.warn('⚠️ Network fetch attempt ' + attempt + '/3 failed (' + message + '). Retrying in 1.2s...');
      await sleep(NETWORK_RETRY_MS);
    }
  }
}

function headerRecord(h: HeadersInit | undefined): Record<string, string> {
  if (!h) return {};
  if (typeof Headers !== 'undefined' && h instanceof Headers) return Object.fromEntries(h.entries());
  if (Array.isArray(h)) return Object.fromEntries(h);
  return { ...(h as Record<string, string>) };
}

async function buildHeaders(url: string, options: RequestInit, isFormData: boolean, forceRefresh: boolean): Promise<Record<string, string>> {
  const form = isFormData || (typeof FormData !== 'undefined' && options.body instanceof FormData);
  const auth = mayCarryToken(url) ? await getAuthHeaders(forceRefresh) : {};
  return { ...(form ? {} : { 'Content-Type': 'application/json' }), ...auth, ...headerRecord(options.headers) };
}

/** A request to the cloud with the account's token; see the module note. */
export async function authenticatedFetch(url: string, options: RequestInit = {}, isFormData = false): Promise<Response> {
  const headers = await buildHeaders(url, options, isFormData, false);
  const first = await fetchWithRetries(url, { ...options, headers, credentials: 'include' });
  if (first.status !== 401) return first;
  console.warn('[Cloud] 401 from', new URL(url, 'x:/').pathname, '- refreshing the token once');
  try {
    const again = await buildHeaders(url, options, isFormData, true);
    if (!again.Authorization) return first;
    return await fetchWithRetries(url, { ...options, headers: again, credentials: 'include' });
  } catch (e) {
    console.warn('[Cloud] retry after 401 failed:', e instanceof Error ? e.message : String(e));
    return first;
  }
}

/** A newly issued ID token of the signed-in account, or null. */
export async function ensureFreshAuthToken(): Promise<string | null> {
  try {
    const user = await waitForAccountUser(3_000);
    if (!user) return null;
    return await user.getIdToken(true);
  } catch (e) {
    console.warn('[Cloud] token refresh failed:', accountErrorText(e));
    return null;
  }
}

/** The error text of a failed answer: its `detail`, else `message`, else the fallback. */
export function answerError(body: unknown, fallback: string): string {
  if (body && typeof body === 'object') {
    const { detail, message } = body as { detail?: unknown; message?: unknown };
    if (typeof detail === 'string' && detail) return detail;
    if (typeof message === 'string' && message) return message;
  }
  return fallback;
}

export async function readJson(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

/** Test seam: read the base address again. */
export function resetCloudClientForTests(): void {
  base = null;
}
