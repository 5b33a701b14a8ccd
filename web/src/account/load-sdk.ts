// The account SDK as a chunk of its own: "/" paints before it arrives.
type SdkModule = typeof import('./sdk');

let loading: Promise<SdkModule> | null = null;

export function loadAccountSdk(): Promise<SdkModule> {
  loading ??= import('./sdk').catch((e) => {
    loading = null;
    throw e;
  });
  return loading;
}
