// Small hosts for the studio's hooks, so tests can drive them by clicking.
import { Profiler, useCallback, useState } from 'react';
import { useLatest } from '@/events/hooks';
import type { MotionProject } from '@/project/types';
import { playbackSnapshotStore } from '@/playback/snapshot-store';
import { buildSavePayload } from '@/studio/editor/save-payload';
import { studioStateFromProject } from '@/studio/editor/studio-state';
import { useStudioPersistence } from '@/studio/editor/useStudioPersistence';
import { useStudioDeleteKey } from '@/studio/editor/useStudioDeleteKey';
import { TimelineEditor, type TimelineEditorProps } from '@/studio/timeline/TimelineEditor';
import type { TimelineTrack } from '@/studio/timeline/types';
import { SubtitlesPanel } from '@/studio/subtitles/SubtitlesPanel';
import type { CaptionSegment } from '@/project/types';

/** The persistence hook over a small editor state: rename, a look, play, save, back. */
export function PersistenceProbe({ projectId, project, active }: { projectId: string; project: MotionProject; active: boolean }) {
  if (!active) return <p>idle</p>;
  return <PersistenceHost projectId={projectId} project={project} />;
}

function PersistenceHost({ projectId, project }: { projectId: string; project: MotionProject }) {
  const [state, setState] = useState(() => studioStateFromProject(projectId, project));
  const stateRef = useLatest(state);
  const [status, setStatus] = useState<string | null>(null);
  const [alerts, setAlerts] = useState<string[]>([]);
  const [left, setLeft] = useState<string>('');
  const p = useStudioPersistence({
    projectId,
    buildPayload: () => buildSavePayload(stateRef.current),
    unsavedAtOpen: project._isLiveInMemory === true,
    onStatus: setStatus,
    onAlert: (t) => setAlerts((a) => [...a, t]),
  });
  return (
    <div>
      <button onClick={() => setState((s) => ({ ...s, title: s.title + '!' }))}>rename</button>
      <button onClick={() => setState((s) => ({ ...s, scenes: s.scenes.map((sc, i) => (i === 0 ? { ...sc, lut_id: 'teal', lut_enabled: true } : sc)) }))}>look</button>
      <button onClick={() => playbackSnapshotStore.setState({ isPlaying: true })}>play</button>
      <button onClick={() => playbackSnapshotStore.setState({ isPlaying: false })}>stop</button>
      <button onClick={() => void p.saveProject()}>Lưu Dự Án</button>
      <button onClick={() => void p.saveBeforeLeave().then((ok) => setLeft(ok ? 'left' : 'stayed'))}>Quay lại</button>
      <output data-testid="status">{status ?? ''}</output>
      <output data-testid="auto">{p.autoSaveStatus}</output>
      <output data-testid="alerts">{alerts.join('|')}</output>
      <output data-testid="left">{left}</output>
    </div>
  );
}

/** The timeline inside a profiler: commits are counted in `window.__timelineCommits`. */
export function TimelineRenderProbe(props: Omit<TimelineEditorProps, 'togglePlay' | 'onSeek' | 'onSelectItem' | 'onUpdateItemDuration' | 'onDeleteItem'>) {
  const noop = useCallback(() => {}, []);
  return (
    <div style={{ width: 900, height: 300 }}>
      <button onClick={() => playbackSnapshotStore.setState({ currentSec: 2, isPlaying: true })}>advance</button>
      <Profiler id="timeline" onRender={() => { (window as unknown as { __timelineCommits: number }).__timelineCommits = ((window as unknown as { __timelineCommits?: number }).__timelineCommits ?? 0) + 1; }}>
        <TimelineEditor {...props} togglePlay={noop} onSeek={noop} onSelectItem={noop} onUpdateItemDuration={noop} onDeleteItem={noop} />
      </Profiler>
    </div>
  );
}

/** A canvas element and a picked timeline item under the editor's one Delete key. */
export function DeleteKeyProbe({ tracks, onDeleteElement, onDeleteItem }: { tracks: TimelineTrack[]; onDeleteElement: (id: string) => void; onDeleteItem: (id: string) => void }) {
  const [elementId, setElementId] = useState<string | null>('e1');
  const [picked, setPicked] = useState<string | null>(null);
  const noop = useCallback(() => {}, []);
  useStudioDeleteKey({
    elementId,
    pickedItemId: picked,
    onDeleteElement: (id) => {
      onDeleteElement(id);
      setElementId(null);
    },
    onDeleteItem: (id) => {
      onDeleteItem(id);
      setPicked(null);
    },
  });
  return (
    <div style={{ width: 900, height: 300 }}>
      <input aria-label="field" />
      <output data-testid="element">{elementId ?? ''}</output>
      <TimelineEditor tracks={tracks} totalSec={10} isPlaying={false} togglePlay={noop} onSeek={noop} selectedItemId={picked ?? 'media_1'} onSelectItem={setPicked} onUpdateItemDuration={noop} onDeleteItem={onDeleteItem} handleDeleteKey={false} />
    </div>
  );
}

/** The subtitles panel over tracks it keeps, reporting each change to the spies. */
export function SubtitlesProbe(p: {
  original: CaptionSegment[];
  translated: CaptionSegment[];
  sceneSpans: { id: string; start: number; end: number }[];
  activeSceneId: string;
  onChangeSegments: (o: CaptionSegment[]) => void;
  onApplyTracks: (o: CaptionSegment[], t: CaptionSegment[], mode: string) => void;
}) {
  const [original, setOriginal] = useState(p.original);
  const [translated, setTranslated] = useState(p.translated);
  const [mode, setMode] = useState('original');
  const [pos, setPos] = useState({ o: 82, t: 88, fo: 28, ft: 16, po: 'karaoke_glow', pt: 'block_white_on_black', show: true });
  return (
    <div style={{ width: 420 }}>
      <output data-testid="mode">{mode}</output>
      <SubtitlesPanel
        originalSegments={original}
        translatedSegments={translated}
        onChangeSegments={(o) => {
          p.onChangeSegments(o);
          setOriginal(o);
        }}
        onApplyTracks={(o, t, m) => {
          p.onApplyTracks(o, t, m);
          setOriginal(o);
          setTranslated(t);
          setMode(m);
        }}
        subtitleMode={mode}
        onSubtitleModeChange={setMode}
        showSubs={pos.show}
        onShowSubsChange={(show) => setPos({ ...pos, show })}
        origPosY={pos.o}
        transPosY={pos.t}
        onOrigPosYChange={(o) => setPos({ ...pos, o })}
        onTransPosYChange={(t) => setPos({ ...pos, t })}
        origFontSize={pos.fo}
        transFontSize={pos.ft}
        onOrigFontSizeChange={(fo) => setPos({ ...pos, fo })}
        onTransFontSizeChange={(ft) => setPos({ ...pos, ft })}
        origPreset={pos.po}
        transPreset={pos.pt}
        onOrigPresetChange={(po) => setPos({ ...pos, po })}
        onTransPresetChange={(pt) => setPos({ ...pos, pt })}
        originalLanguage="en"
        targetLanguage="vi"
        sceneSpans={p.sceneSpans}
        activeSceneId={p.activeSceneId}
        currentSec={() => 0}
        onSeek={() => {}}
        onNotice={() => {}}
      />
    </div>
  );
}
