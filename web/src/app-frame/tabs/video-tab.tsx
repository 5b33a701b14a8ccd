'use client';
// The video tab's page, loaded on demand; its own screens replace the frame here.
// A project handed over by 'open-project' opens in the studio editor.
import dynamic from 'next/dynamic';
import { useState } from 'react';
import { useHandOff } from '@/events/hooks';
import { hydrateProjectMedia, loadProjectLocal } from '@/project';
import type { MotionProject } from '@/project/types';
import { useApp } from '../AppProvider';
import { TabFramePage } from './TabFramePage';

const AIVideoEditorStudio = dynamic(() => import('@/studio/editor/AIVideoEditorStudio').then((m) => m.AIVideoEditorStudio), {
  loading: () => <div className="min-h-[calc(100vh-4rem)]" aria-busy="true" />,
});

export default function VideoTabPage() {
  const { t } = useApp();
  const [open, setOpen] = useState<{ id: string; doc: MotionProject } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useHandOff('open-project', ({ projectId }) => {
    setFailure(null);
    void (async () => {
      try {
        const doc = await loadProjectLocal(projectId);
        if (!doc) throw new Error(t('Không tìm thấy dự án: ', 'Project not found: ') + projectId);
        setOpen({ id: projectId, doc: await hydrateProjectMedia(doc) });
      } catch (e) {
        setFailure(e instanceof Error ? e.message : String(e));
      }
    })();
  });
  if (open) return <AIVideoEditorStudio key={open.id} projectId={open.id} projectData={open.doc} onBack={() => setOpen(null)} />;
  return (
    <>
      {failure && <p role="alert" className="mx-auto mt-4 max-w-xl rounded bg-red-600/20 px-4 py-2 text-sm text-red-200">{failure}</p>}
      <TabFramePage tab="video" />
    </>
  );
}
