// Where the page runs: the desktop shell, or a native mobile wrapper.
type W = Record<string, unknown>;

export function isDesktopShell(): boolean {
  if (typeof window === 'undefined') return false;
  const w = window as unknown as W;
  return '__VANTREL_INTERNALS__' in w || '__VANTREL__' in w || '__VANTREL_DESKTOP__' in w;
}

export function isNativeMobile(): boolean {
  if (typeof window === 'undefined') return false;
  const cap = (window as unknown as W).Capacitor as { isNativePlatform?: () => boolean; getPlatform?: () => string } | undefined;
  try {
    if (cap?.isNativePlatform?.() === true) return true;
    const platform = cap?.getPlatform?.();
    if (platform !== undefined && platform !== 'web') return true;
  } catch {
    /* a broken wrapper object counts as none */
  }
  return window.location.protocol === 'capacitor:';
}
