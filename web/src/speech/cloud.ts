// The cloud client the speech service calls through: the account's authorised
// fetch and the cloud base address; tests point it at a fake.
import { answerError, authenticatedFetch, getApiBaseUrl } from '@/cloud/client';

export interface SpeechCloudClient {
  getApiBaseUrl(): string;
  authenticatedFetch(url: string, init?: RequestInit, isFormData?: boolean): Promise<Response>;
}

let client: SpeechCloudClient = { getApiBaseUrl, authenticatedFetch };

export function speechCloud(): SpeechCloudClient {
  return client;
}

export function setSpeechCloudClient(next: SpeechCloudClient): void {
  client = next;
}

/** The service's `detail`, else its `message`, else `fallback`. */
export async function cloudFailure(res: Response, fallback: string): Promise<Error> {
  return new Error(answerError(await res.json().catch(() => null), fallback));
}
