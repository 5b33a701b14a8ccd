const two = (n: number) => String(n).padStart(2, '0');

/** Seconds as "mm:ss.hh", each part floored. */
export function formatTimelineTime(seconds: number): string {
  const t = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  // hundredths are counted in whole numbers so 75.45 does not floor to .44
  const hundredths = Math.floor(Math.round(t * 1000) / 10);
  const m = Math.floor(hundredths / 6000);
  const s = Math.floor((hundredths % 6000) / 100);
  return `${two(m)}:${two(s)}.${two(hundredths % 100)}`;
}
