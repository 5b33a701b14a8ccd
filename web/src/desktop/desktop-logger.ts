// Mirrors every console line into the native debug log (~/fennick_debug.log).
// That file is plain text, so secrets are masked in what is mirrored.

type Level = 'INFO' | 'DEBUG' | 'WARN' | 'ERROR';
type Method = 'log' | 'info' | 'debug' | 'warn' | 'error';

const METHODS: [Method, Level][] = [
  ['log', 'INFO'],
  ['info', 'INFO'],
  ['debug', 'DEBUG'],
  ['warn', 'WARN'],
  ['error', 'ERROR'],
];

const MASK = '[REDACTED]';
// Key names whose values are secrets: tokens of any kind, API keys, secrets, passwords.
const SECRET_KEY = String.raw`[A-Za-z0-9_-]*(?:token|api[_-]?key|secret|password)|authorization`;

const RULES: [RegExp, string][] = [
  // "Authorization: Bearer …" and the like
  [/\b(Bearer)\s+[A-Za-z0-9\-._~+/]+=*/gi, '$1 ' + MASK],
  // JSON members: "id_token":"…"
  [new RegExp(String.raw`("(?:${SECRET_KEY})"\s*:\s*)"(?:[^"\\]|\\.)*"`, 'gi'), '$1"' + MASK + '"'],
  // query parameters: ?key=…&access_token=…
  [new RegExp(String.raw`([?&](?:${SECRET_KEY}|key)=)[^&#\s"'<>]+`, 'gi'), '$1' + MASK],
  // plain "token: …" / "api_key=…"
  [
    /\b([A-Za-z0-9_-]*(?:token|api[_-]?key|secret|password)\s*[:=]\s*)(?!\[REDACTED\])(?!["'\s])[^\s,;&"'}\]]+/gi,
    '$1' + MASK,
  ],
  // bare JWTs (ID tokens), Google OAuth access tokens and API keys, chat-model keys
  [/\beyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*/g, MASK],
  [/\bya29\.[A-Za-z0-9._-]+/g, MASK],
  [/\bAIza[0-9A-Za-z_-]{30,}/g, MASK],
  [/\bsk-[A-Za-z0-9_-]{16,}/g, MASK],
];

/** The text with bearer tokens, ID/access tokens and API keys masked. */
export function redactSecrets(text: string): string {
  let out = text;
  for (const [pattern, replacement] of RULES) out = out.replace(pattern, replacement);
  return out;
}

function argText(value: unknown): string {
  if (value instanceof Error) return value.stack || value.message;
  if (value !== null && typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

const INSTALLED = Symbol.for('fennick.desktopLogger');
let mirroring = false;

function mirror(level: Level, args: unknown[]): void {
  if (mirroring || typeof window === 'undefined') return;
  const internals = window.__VANTREL_INTERNALS__;
  if (!internals) return;
  mirroring = true;
  try {
    const message = redactSecrets('[' + level + '] ' + args.map(argText).join(' '));
    const pending = internals.invoke('log_to_file', { message });
    if (pending && typeof pending.catch === 'function') pending.catch(() => {});
  } catch {
    // a line that cannot be mirrored is left out of the file
  } finally {
    mirroring = false;
  }
}

/** Installs the mirror once per page load; answers a function that puts the console back. */
function install(): () => void {
  const c = console as unknown as Record<string | symbol, unknown>;
  const existing = c[INSTALLED];
  if (typeof existing === 'function') return existing as () => void;

  const kept = new Map<Method, (...args: unknown[]) => void>();
  for (const [name] of METHODS) kept.set(name, c[name] as (...args: unknown[]) => void);
  const keptLog = kept.get('log');
  for (const [name, level] of METHODS) {
    const original = kept.get(name) ?? ((name === 'info' || name === 'debug') ? keptLog : undefined);
    c[name] = (...args: unknown[]) => {
      if (typeof original === 'function') original.apply(console, args);
      mirror(level, args);
    };
  }
  const restore = () => {
    for (const [name] of METHODS) c[name] = kept.get(name);
    delete c[INSTALLED];
  };
  c[INSTALLED] = restore;
  console.log('[DesktopLogger] 🚀 Logger initialized. Streaming logs to Terminal stdout & ~/fennick_debug.log');
  return restore;
}

export const DesktopLogger = { install, redactSecrets };
