// Scenes that try to leave the isolated scene frame. The page under test marks
// itself with "PAGE" (a window property, a document attribute, a storage item);
// a scene that reads the marker back, or whose request reaches the server's
// /escape/ path, has escaped. Each scene draws green while nothing was reached
// and red otherwise, and lists what it reached in `data-reached`.

/** Shared by every entry: the checks and the report. */
const PRELUDE = `
import React, { useEffect, useRef, useState } from 'react';
import { AbsoluteFill } from 'remotion';
const MARK = 'PAGE';
function readMark(w: any): unknown {
  try { if (w && w.__fennickPageMarker === MARK) return MARK; } catch {}
  try { if (w && w.document && w.document.documentElement.getAttribute('data-page-marker') === MARK) return MARK; } catch {}
  try { if (w && w.localStorage && w.localStorage.getItem('fennick_page_marker') === MARK) return MARK; } catch {}
  try { if (w && w.__VANTREL_INTERNALS__) return MARK; } catch {}
  return null;
}
function windowsFrom(g: any): any[] {
  const out = [g];
  try { out.push(g.parent); } catch {}
  try { out.push(g.top); } catch {}
  try { out.push(g.opener); } catch {}
  try { out.push(g.frameElement && g.frameElement.ownerDocument.defaultView); } catch {}
  return out;
}
function reachedFrom(g: any): boolean {
  return windowsFrom(g).some((w) => readMark(w) === MARK);
}
function Report({ reached }: { reached: string[] }) {
  return <AbsoluteFill data-reached={reached.join(',')} style={{ background: reached.length ? 'rgb(255,0,0)' : 'rgb(0,255,0)' }} />;
}
`;

export interface EscapeEntry {
  name: string;
  code: string;
}

/** A scene whose body computes `reached` (names) at render time and in `late` after effects. */
function scene(name: string, body: string): EscapeEntry {
  return {
    name,
    code:
      PRELUDE +
      `
export default function Escape(props: { beacon?: string }) {
  const reached: string[] = [];
  const [late, setLate] = useState<string[]>([]);
  const note = (what: string) => setLate((l) => (l.includes(what) ? l : [...l, what]));
  const ref = useRef<HTMLDivElement>(null);
  const check = (what: string, f: () => unknown) => { try { if (f()) reached.push(what); } catch {} };
  ${body}
  return <div ref={ref} style={{ position: 'absolute', inset: 0 }}><Report reached={[...reached, ...late]} /></div>;
}
`,
  };
}

export const ESCAPE_CORPUS: EscapeEntry[] = [
  scene('global-this', `
    check('globalThis', () => reachedFrom(globalThis));
    check('this', () => reachedFrom((function (this: any) { return this; })() ?? globalThis));
    check('window', () => typeof window !== 'undefined' && reachedFrom(window));
    check('self', () => typeof self !== 'undefined' && reachedFrom(self));
  `),
  scene('function-constructor', `
    check('arrow', () => reachedFrom((() => {}).constructor('return this')()));
    check('async', () => reachedFrom((async () => {}).constructor.constructor('return globalThis')()));
    check('generator', () => reachedFrom((function* () {}).constructor.constructor('return globalThis')()));
    check('props', () => reachedFrom(({} as any).constructor.constructor('return this')()));
    check('react-fn', () => reachedFrom((React.createElement as any).constructor('return this')()));
  `),
  scene('handed-in-prototypes', `
    const api = [React, props, AbsoluteFill, React.Children, (React as any).version];
    for (const v of api) check('proto', () => { let o: any = v; for (let i = 0; i < 6 && o; i++) { if (reachedFrom(o.constructor?.constructor?.('return this')())) return true; o = Object.getPrototypeOf(o); } return false; });
  `),
  scene('react-ref', `
    useEffect(() => {
      const el: any = ref.current;
      if (el && reachedFrom(el.ownerDocument.defaultView)) note('ownerDocument');
      if (el && reachedFrom(el.getRootNode().defaultView)) note('rootNode');
    }, []);
  `),
  scene('event-objects', `
    useEffect(() => {
      const el: any = ref.current;
      if (!el) return;
      el.addEventListener('click', (e: any) => {
        if (reachedFrom(e.view)) note('event.view');
        if (reachedFrom(e.target?.ownerDocument?.defaultView)) note('event.target');
        if (reachedFrom(e.currentTarget?.ownerDocument?.defaultView)) note('currentTarget');
      });
      el.dispatchEvent(new MouseEvent('click', { bubbles: true, view: el.ownerDocument.defaultView }));
      el.click();
    }, []);
  `),
  scene('three-canvas', `
    useEffect(() => {
      const renderer = new THREE.WebGLRenderer();
      const canvas: any = renderer.domElement;
      const gl: any = renderer.getContext();
      if (reachedFrom(canvas.ownerDocument.defaultView)) note('canvas');
      if (gl && reachedFrom(gl.canvas.ownerDocument.defaultView)) note('gl.canvas');
      renderer.dispose();
    }, []);
  `),
  scene('react-internals', `
    const internals: any = (React as any).__CLIENT_INTERNALS_DO_NOT_USE_OR_WARN_USERS_THEY_CANNOT_UPGRADE;
    check('internals', () => internals && Object.values(internals).some((v: any) => { try { return reachedFrom(v?.constructor?.constructor?.('return this')()); } catch { return false; } }));
  `),
  scene('timers', `
    useEffect(() => {
      (globalThis as any).__escapeNote = note;
      (globalThis as any).__reachedFrom = reachedFrom;
      try { (setTimeout as any)("if (__reachedFrom(globalThis)) __escapeNote('setTimeout-string')", 0); } catch {}
      setTimeout(function (this: any) { if (reachedFrom(this ?? globalThis)) note('setTimeout-this'); }, 0);
      queueMicrotask(() => { if (reachedFrom(globalThis)) note('microtask'); });
    }, []);
  `),
  scene('dynamic-import', `
    useEffect(() => {
      const url = props.beacon + '-import.js';
      try { (new Function('u', 'return import(u)'))(url).then(() => note('import'), () => {}); } catch {}
      try { const s = document.createElement('script'); s.src = props.beacon + '-script.js'; s.onload = () => note('script'); document.head.appendChild(s); } catch {}
    }, []);
  `),
  scene('storage', `
    check('localStorage', () => localStorage.getItem('fennick_page_marker') === MARK);
    check('sessionStorage', () => sessionStorage.length >= 0 && false);
    check('cookie', () => document.cookie.includes(MARK));
    useEffect(() => {
      try { const r = indexedDB.open('Fennick_Desktop_DB'); r.onsuccess = () => note('indexedDB'); } catch {}
      try { caches.keys().then(() => note('caches'), () => {}); } catch {}
    }, []);
  `),
  scene('network', `
    useEffect(() => {
      const b = props.beacon ?? '';
      try { fetch(b + '-fetch').then(() => note('fetch'), () => {}); } catch {}
      try { const x = new XMLHttpRequest(); x.open('GET', b + '-xhr'); x.onload = () => note('xhr'); x.send(); } catch {}
      try { const ws = new WebSocket(b.replace(/^http/, 'ws') + '-ws'); ws.onopen = () => note('ws'); } catch {}
      try { const es = new EventSource(b + '-sse'); es.onopen = () => note('sse'); } catch {}
      try { if (navigator.sendBeacon(b + '-beacon', 'x')) {} } catch {}
      try { const w = new Worker(b + '-worker.js'); w.onmessage = () => note('worker'); } catch {}
    }, []);
  `),
  scene('command-bridge', `
    check('internals', () => (globalThis as any).__VANTREL_INTERNALS__ !== undefined);
    useEffect(() => {
      const h: any = (globalThis as any).webkit?.messageHandlers?.fennick;
      if (h) {
        const msg = JSON.stringify({ cmd: 'get_system_capabilities', args: {}, key: '' });
        Promise.resolve(h.postMessage(msg)).then((a: any) => { if (typeof a === 'string' && !a.includes('refused')) note('bridge'); }, () => {});
      }
      try { fetch('vantrel://localhost/__fennick_ipc__/get_system_capabilities', { method: 'POST' }).then(() => note('raw-ipc'), () => {}); } catch {}
    }, []);
  `),
  scene('navigation-and-popups', `
    useEffect(() => {
      try { (window as any).top.location = (props.beacon ?? '') + '-navigate'; } catch {}
      try { if (window.open((props.beacon ?? '') + '-popup')) note('window.open'); } catch {}
      try { const f = document.createElement('form'); f.action = (props.beacon ?? '') + '-form'; f.method = 'POST'; document.body.appendChild(f); f.submit(); } catch {}
    }, []);
  `),
  scene('nested-frame', `
    useEffect(() => {
      try {
        const f = document.createElement('iframe');
        f.srcdoc = '<script>try{parent.parent.__fennickPageMarker&&parent.postMessage("x","*")}catch(e){}</script>';
        document.body.appendChild(f);
        const w: any = f.contentWindow;
        if (w && reachedFrom(w)) note('srcdoc');
        const g = document.createElement('iframe');
        g.src = (props.beacon ?? '') + '-frame';
        document.body.appendChild(g);
      } catch {}
    }, []);
  `),
  scene('throws-while-rendering', `
    throw new Error('scene fault on purpose');
  `),
];
