'use client';
// A stand-in for the studio editor around its panels: it keeps the scenes
// (and the project) in state, applies the panels' patches as the editor does,
// and reports every new state through `onState` and `window.__studioHost`.
import { useEffect, useState, type ComponentType } from 'react';
import ElementInspector from '@/studio/inspector/ElementInspector';
import CurvesEditor from '@/studio/inspector/CurvesEditor';
import ColorAdjustPanel from '@/studio/inspector/ColorAdjustPanel';
import type { ElementPatch, ScenePatch, StudioElement, StudioScene } from '@/studio/inspector/types';

export interface HostState {
  scenes: StudioScene[];
  selectedId: string | null;
  project: Record<string, unknown>;
}

type Props = Record<string, unknown> & {
  panel: 'inspector' | 'curves' | 'adjust' | string;
  scenes: StudioScene[];
  selectedId?: string | null;
  project?: Record<string, unknown>;
  onState?: (s: HostState) => void;
};

export const HOST_PANELS: Record<string, ComponentType<Record<string, unknown>>> = {};

function patchElement(scenes: StudioScene[], id: string, patch: ElementPatch): StudioScene[] {
  return scenes.map((s, i) => (i !== 0 ? s : { ...s, elements: (s.elements ?? []).map((e) => (e.id === id ? { ...e, ...patch } : e)) }));
}

export function StudioPanelsHost({ panel, scenes: initial, selectedId: initialId = null, project: initialProject = {}, onState, ...rest }: Props) {
  const [state, setState] = useState<HostState>({ scenes: initial, selectedId: initialId, project: initialProject });
  useEffect(() => {
    (window as unknown as { __studioHost: HostState }).__studioHost = state;
  }, [state]);
  // a test selects by changing the prop, as the editor's stage would
  useEffect(() => setState((s) => ({ ...s, selectedId: initialId })), [initialId]);
  const change = (next: (s: HostState) => HostState) =>
    setState((s) => {
      const n = next(s);
      onState?.(n);
      return n;
    });
  const scene = state.scenes[0]!;
  const updateScene = (patch: ScenePatch) => change((s) => ({ ...s, scenes: s.scenes.map((x, i) => (i === 0 ? { ...x, ...patch } : x)) }));
  const applyAll = (patch: ScenePatch) => change((s) => ({ ...s, scenes: s.scenes.map((x) => ({ ...x, ...patch })) }));
  const selected = (scene.elements ?? []).find((e) => e.id === state.selectedId) as StudioElement | undefined;

  if (panel === 'curves') return <CurvesEditor scene={scene} onUpdate={updateScene} onApplyAll={applyAll} />;
  if (panel === 'adjust') return <ColorAdjustPanel scene={scene} onUpdate={updateScene} onApplyAll={applyAll} />;
  if (panel === 'inspector') {
    return (
      <ElementInspector
        isOpen
        onClose={() => undefined}
        scenes={state.scenes}
        activeSceneId={scene.scene_id}
        sceneDuration={typeof scene.duration_sec === 'number' ? scene.duration_sec : 15}
        selectedId={state.selectedId}
        selectedElement={selected ?? null}
        onUpdateElement={(id, patch) => change((s) => ({ ...s, scenes: patchElement(s.scenes, id, patch) }))}
        onAddElement={(el) => change((s) => ({ ...s, selectedId: el.id ?? null, scenes: s.scenes.map((x, i) => (i === 0 ? { ...x, elements: [...(x.elements ?? []), el] } : x)) }))}
        onSelectElement={(id) => change((s) => ({ ...s, selectedId: id }))}
        onVideoUpdate={updateScene}
        onApplyAllScenes={applyAll}
        {...rest}
      />
    );
  }
  const Panel = HOST_PANELS[panel];
  if (!Panel) return <p>no panel {panel}</p>;
  return <Panel state={state} change={change} {...rest} />;
}
