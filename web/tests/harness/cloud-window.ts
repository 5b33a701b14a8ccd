// The cloud client's roads in the studio window: a request answered 401 and
// retried once with a new token, and a large temporary upload through the web
// view's XMLHttpRequest in slices.
import { loadAccountSdk } from '@/account/load-sdk';
import { authenticatedFetch, getApiBaseUrl } from '@/cloud/client';
import { uploadTempMedia } from '@/cloud/uploads';

export interface CloudRoadOutcome {
  signedIn: string | null;
  status: number;
  body: unknown;
  uploaded: unknown;
  /** Every progress report: [percent, sent, total]. */
  progress: [number, number, number][];
}

export async function runCloudRoad(email: string, password: string, uploadBytes: number): Promise<CloudRoadOutcome> {
  const { sdk } = await loadAccountSdk();
  const signed = await sdk.signInWithEmailAndPassword(email, password);
  const answer = await authenticatedFetch(getApiBaseUrl() + '/api/user/profile');
  const body = await answer.json().catch(() => null);
  const bytes = new Uint8Array(uploadBytes);
  // a pattern the service can check slice by slice
  for (let i = 0; i < bytes.length; i++) bytes[i] = i % 251;
  const progress: [number, number, number][] = [];
  const uploaded = await uploadTempMedia(new File([bytes], 'clip.mp4', { type: 'video/mp4' }), (p, sent, total) => progress.push([p, sent, total]));
  return { signedIn: signed.user.email, status: answer.status, body, uploaded, progress };
}
