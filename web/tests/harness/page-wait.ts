// A road's wait in the page: probe polled every 100 ms until it answers
// something truthy, within ms. The timeout names what was awaited and, when
// told how, what the page showed then.
export function until<T>(what: string, ms: number, probe: () => T | null | undefined | false | 0 | '', shown?: () => string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const end = Date.now() + ms;
    const poll = () => {
      let v: T | null | undefined | false | 0 | '' = null;
      try {
        v = probe();
      } catch {
        v = null;
      }
      if (v) return resolve(v);
      if (Date.now() > end) return reject(new Error('timed out waiting for ' + what + (shown ? '; ' + shown() : '')));
      setTimeout(poll, 100);
    };
    poll();
  });
}
