// The cloud client the speech service calls through: the account's authorised
// fetch and the cloud base address. The account layer plugs its client in.
export interface SpeechCloudClient {
  getApiBaseUrl(): string;
  authenticatedFetch(url: string, init?: RequestInit, isFormData?: boolean): Promise<Response>;
}

function defaultBase(): string {
  return (process.env.NEXT_PUBLIC_AI_SERVICE_URL || '').replace(/\/api\/?$/u, '');
}

let client: SpeechCloudClient = {
  getApiBaseUrl: defaultBase,
  authenticatedFetch: (url, init, isFormData) => {
    const headers = new Headers(init?.headers);
    if (!isFormData && !headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
    return fetch(url, { ...init, headers });
  },
};

export function speechCloud(): SpeechCloudClient {
  return client;
}

export function setSpeechCloudClient(next: SpeechCloudClient): void {
  client = next;
}

/** The service's `detail`, else its `message`, else `fallback`. */
export async function cloudFailure(res: Response, fallback: string): Promise<Error> {
  const body = (await res.json().catch(() => null)) as { detail?: unknown; message?: unknown } | null;
  const text = typeof body?.detail === 'string' && body.detail ? body.detail : typeof body?.message === 'string' && body.message ? body.message : fallback;
  return new Error(text);
}
