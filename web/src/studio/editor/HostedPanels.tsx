'use client';
// The editor's side drawer, element inspector and their dialogs, bound to the
// editor's state. Each screen is fetched the first time it is shown.
import { Suspense, lazy, useRef, useState } from 'react';
import { probeVideoMetadata } from '@/desktop';
import { persistMedia } from '@/project';
import type { MotionProject, OverlayElement } from '@/project/types';
import { blurBackgroundOf, scenePictureUrl } from '@/project/scene-model';
import { RelocalizeDialog, canRelocalize, relocalizedNotice } from '@/relocalize';
import type { ElementPatch, ScenePatch, StudioElement } from '@/studio/inspector/types';
import type { StudioPanelContext, StudioPanels } from './panel-context';
import { mediaDuration } from './useStudioAudioHandlers';
import { subtitleFields, subtitleSettingsOf } from './project-fields';
import type { InsertPosition } from './scene-media';
import type { StudioScene } from './scene-rules';
import type { DrawerTab } from './StudioHeader';

const StudioLeftDrawer = lazy(() => import('@/studio/drawer/StudioLeftDrawer'));
const ElementInspector = lazy(() => import('@/studio/inspector/ElementInspector'));
const MusicLibraryBrowser = lazy(() => import('@/music/MusicLibraryBrowser').then((m) => ({ default: m.MusicLibraryBrowser })));

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const localOnly = () => Promise.resolve();

/**
 * A new clip's length: read from the file by the core on the desktop (the web
 * view's media element may take longer than its wait on a busy machine), else
 * from the element's metadata.
 */
async function videoLength(localPath: string, url: string): Promise<number | undefined> {
  const probed = localPath ? await probeVideoMetadata(localPath) : null;
  if (probed && probed.durationSec > 0) return probed.durationSec;
  return mediaDuration(url, 'video', 5_000);
}

/** The "assets" tab: the scene list, and pictures or videos added as new scenes. */
function SceneAssets({ ctx, selectScene }: { ctx: StudioPanelContext; selectScene: (id: unknown) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const replaceInput = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const [position, setPosition] = useState<InsertPosition>('after');
  const add = async (files: File[]) => {
    setBusy(true);
    try {
      for (const f of files) {
        const video = f.type.startsWith('video/');
        const r = await persistMedia(ctx.projectId || 'default_project', f, f.name, video ? 'scene_video' : 'scene_image');
        const url = r.assetUrl || URL.createObjectURL(f);
        const scene: Partial<StudioScene> = video ? { video_url: url, local_video_path: r.localPath, title: f.name } : { image_url: url, local_image_path: r.localPath, title: f.name };
        const length = video ? await videoLength(r.localPath, url) : undefined;
        ctx.addScene(scene, video ? Math.max(0.5, length ?? 5) : undefined, position);
      }
    } catch (e) {
      window.alert(e instanceof Error && e.message ? e.message : 'Không lưu được media vào project local. Hãy thử lại.');
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="space-y-2 p-3 text-xs text-white">
      <h3 className="text-sm font-bold">Phân cảnh (Scenes)</h3>
      <ul className="space-y-1">
        {ctx.scenes.map((s) => (
          <li key={String(s.scene_id)}>
            <button type="button" aria-pressed={String(s.scene_id) === String(ctx.activeSceneId)} onClick={() => selectScene(s.scene_id)}
              className="w-full truncate rounded border border-white/10 px-2 py-1 text-left hover:bg-white/5 aria-pressed:border-violet-500 aria-pressed:bg-violet-600/30">
              {`${s.title || `Cảnh ${s.scene_id}`} (${s.duration_sec ?? 5}s)`}
            </button>
          </li>
        ))}
      </ul>
      <input ref={input} type="file" accept="image/*,video/*" multiple hidden aria-label="Thêm ảnh / video" onChange={(e) => {
        const files = Array.from(e.target.files ?? []);
        e.target.value = '';
        if (files.length) void add(files);
      }} />
      <label className="flex items-center gap-2">
        <span className="text-white/60">Chèn</span>
        <select aria-label="Vị trí chèn" value={position} onChange={(e) => setPosition(e.target.value as InsertPosition)} className="flex-1 rounded bg-black/40 px-1 py-1">
          <option value="before">Trước cảnh đang chọn</option>
          <option value="after">Sau cảnh đang chọn</option>
          <option value="end">Cuối video</option>
        </select>
      </label>
      <button type="button" disabled={busy} className="w-full rounded bg-violet-600 px-2 py-1.5 font-semibold disabled:opacity-50" onClick={() => input.current?.click()}>
        {busy ? 'Đang thêm…' : '＋ Thêm ảnh / video'}
      </button>
      <input ref={replaceInput} type="file" accept="image/*,video/*" hidden aria-label="Thay media của cảnh" onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = '';
        if (!file) return;
        setBusy(true);
        void ctx.replaceSceneMedia(ctx.activeSceneId, file).finally(() => setBusy(false));
      }} />
      <button type="button" disabled={busy} className="w-full rounded bg-white/10 px-2 py-1.5 disabled:opacity-50" onClick={() => replaceInput.current?.click()}>
        ⇄ Thay ảnh / video của cảnh
      </button>
    </div>
  );
}

function HostedDrawer({ tab, ctx }: { tab: DrawerTab; ctx: StudioPanelContext }) {
  const [relocalizing, setRelocalizing] = useState(false);
  const [library, setLibrary] = useState(false);
  const a = ctx.doc.audio;
  const setAudio = (patch: Partial<typeof a>) => ctx.setDoc((d) => ({ ...d, audio: { ...d.audio, ...patch } }));
  const setTrack = (id: string, patch: Record<string, unknown>) => setAudio({ extraTracks: a.extraTracks.map((t) => (t.id === id ? { ...t, ...patch } : t)) });
  const updateScene = (id: unknown, patch: ScenePatch) => (id === null ? ctx.updateAllScenes(patch) : ctx.updateScene(id as number | string, patch));
  const project = ctx.project as unknown as Record<string, unknown>;
  return (
    <>
      <Suspense fallback={<div className="w-80 shrink-0 p-4 text-xs text-slate-400">…</div>}>
        <StudioLeftDrawer
          activeTab={tab}
          onTabChange={ctx.setTab}
          width={ctx.drawerWidth}
          onResizeStart={ctx.onDrawerResizeStart}
          onResizeReset={ctx.onDrawerResizeReset}
          project={project}
          scenes={ctx.scenes}
          activeSceneId={ctx.activeSceneId}
          currentFrame={ctx.currentFrame()}
          onUpdateProject={ctx.applyProjectFields}
          onUpdateScene={updateScene}
          onSelectScene={(id) => ctx.selectScene(id as number | string)}
          onSeek={ctx.seekFrame}
          renderAssets={({ selectScene }) => <SceneAssets ctx={ctx} selectScene={selectScene} />}
          audio={{
            projectId: ctx.projectId,
            voiceUrl: a.voiceUrl,
            voiceDuration: a.voiceDurationSec,
            bgmUrl: a.bgmUrl,
            bgmTitle: a.bgmTitle,
            bgmOffset: a.bgmOffsetSec,
            bgmDuration: a.bgmDurationSec,
            videoVolume: a.videoAudioVolume,
            videoMuted: a.videoAudioMuted,
            voiceVolume: a.voiceVolume,
            voiceMuted: a.voiceMuted,
            bgmVolume: a.bgmVolume,
            clips: a.extraTracks,
            segments: ctx.doc.captions.original,
            onVideoVolume: (videoAudioVolume) => setAudio({ videoAudioVolume }),
            onVideoMuted: (videoAudioMuted) => setAudio({ videoAudioMuted }),
            onVoiceUpload: (f) => void ctx.audio.uploadVoice(f),
            onVoiceRemove: ctx.audio.removeVoice,
            onVoiceVolume: (voiceVolume) => setAudio({ voiceVolume }),
            onVoiceMuted: (voiceMuted) => setAudio({ voiceMuted }),
            onBgmUpload: (f) => void ctx.audio.uploadMusic(f),
            onOpenMusicLibrary: () => setLibrary(true),
            onBgmRemove: ctx.audio.removeMusic,
            onBgmVolume: (bgmVolume) => setAudio({ bgmVolume }),
            onBgmOffset: (bgmOffsetSec) => setAudio({ bgmOffsetSec }),
            onClipsUpload: (files) => void ctx.audio.addAudioFiles(files),
            onClipMuted: (id, muted) => setTrack(id, { muted }),
            onClipVolume: (id, volume) => setTrack(id, { volume }),
            onClipDelete: (id) => setAudio({ extraTracks: a.extraTracks.filter((t) => t.id !== id) }),
            onClipDuplicate: (id) => ctx.audio.duplicateClip(id),
            originalAudio: { mode: a.audioMode, busy: ctx.audio.optimizing, done: ctx.audio.optimized },
            onProcessOriginalAudio: () => void ctx.audio.processOriginalAudio(ctx.scenes, ctx.activeSceneId),
            onRestoreOriginalAudio: ctx.audio.restoreOriginalAudio,
            onOriginalAudioMode: ctx.audio.setAudioMode,
          }}
          onSelectExportTrack={(track) => {
            // a dub plays beside the original voice (the export mixes both), it never takes its place
            if (track.url && !track.id.startsWith('dubbed_')) setAudio({ voiceUrl: track.url });
          }}
          // a local-only project's copy on disk is the editor's own save: a second writer there could put back an older document
          captions={{ subtitleMode: ctx.doc.captions.subtitleMode, onChange: ctx.applyProjectFields, render: ctx.renderCaptions, mirror: ctx.doc.base.local_only ? localOnly : undefined }}
          settings={{
            visualStyle: ctx.doc.visualStyle,
            aspectRatio: ctx.doc.aspectRatio,
            onChangeLanguage: canRelocalize(ctx.doc.visualStyle) ? () => setRelocalizing(true) : undefined,
            swapSpeakers: !!ctx.doc.base.swap_speakers,
            onSwapSpeakers: (v) => {
              ctx.applyProjectFields({ swap_speakers: v });
              ctx.updateAllScenes({ swap_speakers: v });
            },
            canvasColor: ctx.doc.bgColor,
            onCanvasColor: (bg_color) => ctx.applyProjectFields({ bg_color }),
            showSceneCard: ctx.doc.showSceneCards,
            onSceneCard: (show_scene_cards) => ctx.applyProjectFields({ show_scene_cards }),
            subtitlesOn: ctx.doc.captions.showSubs,
            subtitlePosition: ctx.doc.captions.origPosY,
            onOpenAssets: () => ctx.setTab('assets'),
          }}
          fx={ctx.fx}
          textLibrary={{
            selectedElementId: ctx.selectedElementId,
            onAddElement: (el) => void ctx.addElement(el as OverlayElement),
            onUpdateElement: (id, patch) => ctx.updateElement(id, patch as Partial<OverlayElement>),
            onDeleteElement: ctx.deleteElement,
            onSelectElement: ctx.selectElement,
            onOpenInspector: () => ctx.setInspectorOpen(true),
            onCloseInspector: () => ctx.setInspectorOpen(false),
            onDeselect: () => ctx.selectElement(null),
          }}
          notify={ctx.notify}
        />
      </Suspense>
      {relocalizing && (
        <RelocalizeDialog
          source={ctx.project}
          onClose={() => setRelocalizing(false)}
          onCreated={(p: MotionProject) => {
            setRelocalizing(false);
            ctx.notify(relocalizedNotice(str(p.title) || str(p.project_id)), 3_500);
            if (p.project_id) ctx.onProjectCreated?.(String(p.project_id));
          }}
        />
      )}
      {library && (
        <Suspense fallback={null}>
          <MusicLibraryBrowser isOpen onClose={() => setLibrary(false)} onSelectTrackForVideo={(url, label) => {
            setLibrary(false);
            void ctx.audio.attachLibraryMusic(url, label);
          }} />
        </Suspense>
      )}
    </>
  );
}

function HostedInspector({ ctx }: { ctx: StudioPanelContext }) {
  const scene = ctx.activeScene;
  const id = ctx.selectedElementId;
  const settings = subtitleSettingsOf(ctx.doc);
  const sceneId = scene?.scene_id ?? 1;
  return (
    <Suspense fallback={<div className="w-[340px] p-4 text-xs text-slate-400">…</div>}>
      <ElementInspector
        isOpen={ctx.inspectorOpen}
        onClose={() => ctx.setInspectorOpen(false)}
        subtitles={settings as never}
        onSubtitleChange={(track, patch) => ctx.applyProjectFields(subtitleFields(ctx.doc, track, patch as Record<string, unknown>))}
        originalLanguage={ctx.doc.captions.originalLanguage}
        targetLanguage={ctx.doc.captions.targetLanguage}
        hasTranslatedTrack={ctx.doc.captions.translated.length > 0}
        selectedElement={(ctx.selectedElement as StudioElement | null) ?? null}
        selectedId={id}
        onUpdateElement={(eid, patch: ElementPatch) => ctx.updateElement(eid, patch as Partial<OverlayElement>)}
        onDeleteElement={ctx.deleteElement}
        onDuplicateElement={ctx.duplicateElement}
        onReorderElement={(eid, dir) => ctx.reorderElement(eid, dir)}
        onDeselect={() => ctx.selectElement(null)}
        onAddElement={(el) => void ctx.addElement(el as OverlayElement)}
        onSelectElement={ctx.selectElement}
        sceneDuration={typeof scene?.duration_sec === 'number' ? scene.duration_sec : 15}
        onVideoUpdate={(patch) => ctx.updateScene(sceneId, patch)}
        onBlurUpdate={(patch) => ctx.updateScene(sceneId, patch)}
        blurBackground={blurBackgroundOf(scene ?? {}).on}
        hasImage={scenePictureUrl(scene ?? {}) !== undefined}
        onImageUpdate={(patch) => ctx.updateScene(sceneId, patch)}
        captionSegments={ctx.doc.captions.original as unknown as Record<string, unknown>[]}
        activeSceneId={ctx.activeSceneId}
        scenes={ctx.scenes}
        onApplyAllScenes={ctx.updateAllScenes}
      />
    </Suspense>
  );
}

export const hostedPanels: StudioPanels = {
  renderDrawer: (tab, ctx) => <HostedDrawer tab={tab} ctx={ctx} />,
  renderInspector: (ctx) => <HostedInspector ctx={ctx} />,
};
