// Small hosts for the studio's hooks, so tests can drive them by clicking.
import { useState } from 'react';
import { useLatest } from '@/events/hooks';
import type { MotionProject } from '@/project/types';
import { playbackSnapshotStore } from '@/playback/snapshot-store';
import { buildSavePayload } from '@/studio/editor/save-payload';
import { studioStateFromProject } from '@/studio/editor/studio-state';
import { useStudioPersistence } from '@/studio/editor/useStudioPersistence';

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
