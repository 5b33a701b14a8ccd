// Page modules read the shell from `window`; in Node the global object stands in.
const g = globalThis as unknown as { window?: unknown };
if (g.window === undefined) g.window = globalThis;
