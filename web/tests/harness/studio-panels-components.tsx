'use client';
// A stand-in for the studio editor around its panels: it keeps the scenes
// (and the project) in state, applies the panels' patches as the editor does,
// and reports every new state through `onState` and `window.__studioHost`.
import { useEffect, useState, type ComponentType } from 'react';
import ElementInspector from '@/studio/inspector/ElementInspector';
import CurvesEditor from '@/studio/inspector/CurvesEditor';
import ColorAdjustPanel from '@/studio/inspector/ColorAdjustPanel';
import type { ElementPatch, ScenePatch, StudioElement, StudioScene } from '@/studio/inspector/types';
import StudioLeftDrawer, { type DrawerTab } from '@/studio/drawer/StudioLeftDrawer';
import AudioFlyoutUI from '@/studio/audio-panel/AudioFlyoutUI';

export interface HostState {
  scenes: StudioScene[];
  selectedId: string | null;
  project: Record<string, unknown>;
  /** What the drawer asked of the editor beyond the document. */
  voiceVolume?: number;
  tracks?: unknown[];
  notices?: [string, number][];
  captions?: Record<string, unknown>[];
  inspectorOpen?: boolean;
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
  if (panel === 'audio') return <AudioFlyoutUI onClose={() => undefined} scenes={state.scenes} project={state.project} {...rest} />;
  if (panel === 'drawer') {
    const push = <K extends 'tracks' | 'notices' | 'captions'>(key: K, v: NonNullable<HostState[K]>[number]) => change((s) => ({ ...s, [key]: [...((s[key] as unknown[]) ?? []), v] }));
    return (
      <StudioLeftDrawer
        activeTab={(rest.tab as DrawerTab) ?? 'audio'}
        onTabChange={() => undefined}
        width={380}
        onResizeStart={() => undefined}
        onResizeReset={() => undefined}
        project={state.project}
        scenes={state.scenes}
        activeSceneId={scene.scene_id}
        onUpdateProject={(patch) => change((s) => {
          const project = { ...s.project, ...patch };
          for (const [k, v] of Object.entries(patch)) if (v === undefined) delete project[k];
          return { ...s, project };
        })}
        onUpdateScene={(id, patch) => change((s) => ({ ...s, scenes: s.scenes.map((x) => (id === null || x.scene_id === id ? { ...x, ...patch } : x)) }))}
        audio={{ voiceUrl: typeof rest.voiceUrl === 'string' ? rest.voiceUrl : undefined, voiceVolume: state.voiceVolume ?? 1, onVoiceVolume: (v) => change((s) => ({ ...s, voiceVolume: v })) }}
        onSelectExportTrack={(track) => push('tracks', track)}
        captions={{ onChange: (fields) => push('captions', fields) }}
        notify={(text, ms) => push('notices', [text, ms])}
        textLibrary={{
          selectedElementId: state.selectedId,
          onAddElement: (el) => change((s) => ({ ...s, scenes: s.scenes.map((x, i) => (i === 0 ? { ...x, elements: [...(x.elements ?? []), el] } : x)) })),
          onDeleteElement: (id) => change((s) => ({ ...s, scenes: s.scenes.map((x, i) => (i === 0 ? { ...x, elements: (x.elements ?? []).filter((e) => e.id !== id) } : x)) })),
          onSelectElement: (id) => change((s) => ({ ...s, selectedId: id })),
          onOpenInspector: () => change((s) => ({ ...s, inspectorOpen: true })),
          onCloseInspector: () => change((s) => ({ ...s, inspectorOpen: false })),
          onDeselect: () => change((s) => ({ ...s, selectedId: null })),
        }}
      />
    );
  }
  const Panel = HOST_PANELS[panel];
  if (!Panel) return <p>no panel {panel}</p>;
  return <Panel state={state} change={change} {...rest} />;
}
