// Page side of component tests: mounts a registered component with the given
// props inside the page's providers. Function props named as spies record
// their calls in `fennickMount.calls`.
import { createRoot, type Root } from 'react-dom/client';
import { AppProvider } from '@/app-frame/AppProvider';
import { DropGuard } from '@/app-frame/DropGuard';
import { StudioToaster } from '@/notifications/StudioToaster';
import { COMPONENTS } from './components';

export interface SpyCall {
  name: string;
  args: unknown[];
}

function plain(value: unknown): unknown {
  if (value instanceof Event) return { type: value.type };
  try {
    return JSON.parse(JSON.stringify(value ?? null));
  } catch {
    return String(value);
  }
}

let root: Root | null = null;
let current: { name: string; props: Record<string, unknown> } | null = null;
const calls: SpyCall[] = [];
let spyNames: string[] = [];

function withSpies(props: Record<string, unknown>): Record<string, unknown> {
  const out = { ...props };
  for (const name of spyNames) out[name] = (...args: unknown[]) => void calls.push({ name, args: args.map(plain) });
  return out;
}

function render(): void {
  if (!current) return;
  const Component = COMPONENTS[current.name];
  if (!Component) throw new Error(`No component named ${current.name} in tests/harness/components.tsx`);
  let container = document.getElementById('fennick-mount');
  if (!container) {
    container = document.createElement('div');
    container.id = 'fennick-mount';
    document.body.appendChild(container);
  }
  root ??= createRoot(container);
  root.render(
    <DropGuard>
      <AppProvider>
        <Component {...withSpies(current.props)} />
        <StudioToaster />
      </AppProvider>
    </DropGuard>,
  );
}

export const fennickMount = {
  calls,
  /** Mounts `name` with `props` (replacing what was mounted); `spies` names function props. */
  mount(name: string, props: Record<string, unknown> = {}, spies: string[] = []): void {
    calls.length = 0;
    spyNames = spies;
    if (current && current.name !== name) fennickMount.unmount();
    current = { name, props };
    render();
  },
  /** Renders again with some props changed. */
  update(props: Record<string, unknown>): void {
    if (!current) return;
    current = { ...current, props: { ...current.props, ...props } };
    render();
  },
  unmount(): void {
    root?.unmount();
    root = null;
    current = null;
  },
};

export type FennickMount = typeof fennickMount;
