// Stale answers: a screen's requests of one kind, of which only the newest may
// write what is shown.

/**
 * Only the newest request of a kind may write what is shown: `begin` marks a
 * new one (and so makes older ones stale), `isLatest` tells an answer's request
 * whether it still counts.
 */
export function latestGate() {
  let n = 0;
  return {
    begin: () => ++n,
    isLatest: (ticket: number) => ticket === n,
    /** Makes every request in flight stale (the screen left). */
    drop: () => void ++n,
  };
}
