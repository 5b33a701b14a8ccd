'use client';
// The active scene's overlay elements over the preview: select, move, scale,
// widen, rotate, layer, duplicate, delete; the subtitle boxes, the scene
// video's frame and the background picture's focal point.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from 'react';
import type { OverlayElement } from '@/project/types';
import { elementDrawOrder, textWrapOf } from '@/project/scene-model';
import {
  cornerScale,
  defaultVideoHeightPercent,
  dragElement,
  DEFAULT_STAGE,
  focalPoint,
  gradientEdge,
  menuPosition,
  rotationAfter,
  sideWidth,
  subtitlePosition,
  subtitleWidth,
  videoCornerScale,
  videoHeight,
  videoOffset,
  videoSideScale,
  type Corner,
  type Side,
  type StageSize,
} from './element-gestures';
import { CanvasElementContent, isPictureElement } from './CanvasElementContent';
import { elementAnimationAt, isLanguageStyle, subtitleBoxPosition, ownOpacity, replaying, textRenderer, videoFrameBox, videoFrameLabel, blendModeOf } from './element-look';
import { languageFlag, languageLabel } from './languageFlag';

export type ReorderDirection = 'top' | 'up' | 'down' | 'bottom';

/** Selections of the canvas that are not elements: a Delete press leaves them. */
export const CANVAS_PARTS = ['sub_orig', 'sub_trans', 'scene_video', 'scene_image'];

export interface SceneVideoPatch {
  video_pos_x?: number;
  video_pos_y?: number;
  video_scale?: number;
  video_height_percent?: number;
  video_fit_mode?: 'contain' | 'cover';
}

export interface SceneImagePatch {
  image_pos_x?: number;
  image_pos_y?: number;
}

export interface OverlayElementEditorProps {
  elements: OverlayElement[];
  selectedElementId: string | null;
  currentSceneTimeSec: number;
  onSelectElement: (id: string | null) => void;
  onUpdateElement: (id: string, patch: Partial<OverlayElement>) => void;
  onDeleteElement: (id: string) => void;
  onDuplicateElement: (id: string) => void;
  onReorderElement: (id: string, dir: ReorderDirection) => void;
  stageSize?: StageSize;
  showWhisperSubs?: boolean;
  hasOriginalSub?: boolean;
  hasTransSub?: boolean;
  originalLanguage?: string;
  targetLanguage?: string;
  visualStyle?: string;
  subsPosY?: number;
  transSubsPosY?: number;
  subsWidth?: number;
  transSubsWidth?: number;
  onSubsPosYChange?: (v: number) => void;
  onTransSubsPosYChange?: (v: number) => void;
  onSubsWidthChange?: (v: number) => void;
  onTransSubsWidthChange?: (v: number) => void;
  hasSceneVideo?: boolean;
  videoPosX?: number;
  videoPosY?: number;
  videoScale?: number;
  videoHeightPercent?: number;
  videoAspectRatio?: string;
  videoFitMode?: string;
  onUpdateSceneVideo?: (patch: SceneVideoPatch) => void;
  isMovieBlur?: boolean;
  blurTopPercent?: number;
  blurBottomPercent?: number;
  onUpdateMovieBlur?: (patch: { bg_blur_top_percent?: number; bg_blur_bottom_percent?: number }) => void;
  hasSceneImage?: boolean;
  imagePosX?: number;
  imagePosY?: number;
  imageScale?: number;
  onUpdateSceneImage?: (patch: SceneImagePatch) => void;
  activeSceneId?: string | number;
  onDuplicateScene?: (sceneId: string | number) => void;
}

type Edge = 'top' | 'bottom';
type Gesture =
  | { kind: 'move'; id: string; x: number; y: number; start: { x: number; y: number } }
  | { kind: 'corner'; id: string; corner: Corner; x: number; y: number; start: number }
  | { kind: 'side'; id: string; side: Side; x: number; start: number }
  | { kind: 'gradient'; id: string; edge: Edge; y: number; start: { height: number; y: number } }
  | { kind: 'rotate'; id: string; x: number; start: number }
  | { kind: 'sub'; which: 'orig' | 'trans'; y: number; start: number }
  | { kind: 'subw'; which: 'orig' | 'trans'; side: Side; x: number; start: number }
  | { kind: 'video'; x: number; y: number; start: { x: number; y: number } }
  | { kind: 'vcorner'; corner: Corner; x: number; y: number; start: number }
  | { kind: 'vside'; side: Side; x: number; start: number }
  | { kind: 'vedge'; edge: Edge; y: number; start: number }
  | { kind: 'focal'; x: number; y: number; start: { x: number; y: number } };

type Live =
  | { to: 'element'; id: string; patch: Partial<OverlayElement> }
  | { to: 'sub'; which: 'orig' | 'trans'; pos?: number; width?: number }
  | { to: 'video'; patch: SceneVideoPatch }
  | { to: 'image'; patch: SceneImagePatch };

type Menu = { kind: 'layers'; id: string; x: number; y: number } | { kind: 'focal'; x: number; y: number };

const n = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {});

/** Redraws every display frame while an element's replay mark runs; answers the wall clock. */
function useReplayClock(elements: OverlayElement[]): number {
  const [now, setNow] = useState(() => Date.now());
  const marks = elements.map((e) => (typeof e._previewAnimNonce === 'number' ? e._previewAnimNonce : 0)).join(',');
  useEffect(() => {
    let raf = 0;
    const tick = () => {
      const t = Date.now();
      setNow(t);
      if (elements.some((e) => replaying(e, t))) raf = requestAnimationFrame(tick);
    };
    tick();
    return () => cancelAnimationFrame(raf);
    // the marks are what starts a replay
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [marks]);
  return now;
}

const HANDLE = 'absolute h-3 w-3 rounded-full border border-white bg-violet-500';

export function OverlayElementEditor(p: OverlayElementEditorProps) {
  const stage = p.stageSize ?? DEFAULT_STAGE;
  const gesture = useRef<Gesture | null>(null);
  const [live, setLive] = useState<Live | null>(null);
  const liveRef = useRef<Live | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const t = p.currentSceneTimeSec;
  const now = useReplayClock(p.elements);

  const setLiveBoth = (l: Live | null) => {
    liveRef.current = l;
    setLive(l);
  };
  const begin = (g: Gesture, e: ReactPointerEvent<HTMLElement>) => {
    e.stopPropagation();
    setMenu(null);
    gesture.current = g;
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const start = (g: Gesture) => (e: ReactPointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    if ('id' in g) p.onSelectElement(g.id);
    else if (g.kind.startsWith('v')) p.onSelectElement('scene_video');
    else if (g.kind === 'sub' || g.kind === 'subw') p.onSelectElement(g.which === 'orig' ? 'sub_orig' : 'sub_trans');
    begin(g, e);
  };
  // sizes on the page are the stage's design pixels scaled; movements are measured in page pixels
  const ratio = (e: ReactPointerEvent<HTMLElement>) => {
    const box = (e.currentTarget.closest('[data-overlay-root]') as HTMLElement | null)?.getBoundingClientRect();
    return box && box.width > 0 ? stage.width / box.width : 1;
  };
  const move = (e: ReactPointerEvent<HTMLElement>) => {
    const g = gesture.current;
    if (!g) return;
    const r = ratio(e);
    const dx = 'x' in g ? (e.clientX - g.x) * r : 0;
    const dy = 'y' in g ? (e.clientY - g.y) * r : 0;
    switch (g.kind) {
      case 'sub':
        return setLiveBoth({ to: 'sub', which: g.which, pos: subtitlePosition(g.start, dy, stage) });
      case 'subw':
        return setLiveBoth({ to: 'sub', which: g.which, width: subtitleWidth(g.start, g.side, dx, stage) });
      case 'move':
        return setLiveBoth({ to: 'element', id: g.id, patch: dragElement(g.start, dx, dy, stage) });
      case 'corner':
        return setLiveBoth({ to: 'element', id: g.id, patch: { scale: cornerScale(g.start, g.corner, dx, dy) } });
      case 'side':
        return setLiveBoth({ to: 'element', id: g.id, patch: { width: sideWidth(g.start, g.side, dx, stage) } });
      case 'rotate':
        return setLiveBoth({ to: 'element', id: g.id, patch: { rotation: rotationAfter(g.start, dx) } });
      case 'gradient': {
        const el = p.elements.find((x) => String(x.id) === g.id);
        const r2 = gradientEdge(g.start, g.edge, dy, stage);
        return setLiveBoth({ to: 'element', id: g.id, patch: { y: r2.y, style: { ...rec(el?.style), gradientHeightPercent: r2.gradientHeightPercent } } });
      }
      case 'video': {
        const o = videoOffset(g.start, dx, dy);
        return setLiveBoth({ to: 'video', patch: { video_pos_x: o.x, video_pos_y: o.y } });
      }
      case 'vcorner':
        return setLiveBoth({ to: 'video', patch: { video_scale: videoCornerScale(g.start, g.corner, dx, dy) } });
      case 'vside':
        return setLiveBoth({ to: 'video', patch: { video_scale: videoSideScale(g.start, g.side, dx) } });
      case 'vedge':
        return setLiveBoth({ to: 'video', patch: { video_height_percent: videoHeight(g.start, g.edge, dy, stage) } });
      case 'focal': {
        const f = focalPoint(g.start, dx, dy, stage);
        return setLiveBoth({ to: 'image', patch: { image_pos_x: f.x, image_pos_y: f.y } });
      }
    }
  };
  const pendingMenu = useRef<Menu | null>(null);
  const end = () => {
    const l = liveRef.current;
    const g = gesture.current;
    gesture.current = null;
    setLiveBoth(null);
    // a right press that did not move is a click: its menu opens now
    const pending = pendingMenu.current;
    pendingMenu.current = null;
    if (g?.kind === 'focal' && !l && pending) setMenu(pending);
    if (!l) return;
    if (l.to === 'element') p.onUpdateElement(l.id, l.patch);
    else if (l.to === 'video') p.onUpdateSceneVideo?.(l.patch);
    else if (l.to === 'image') p.onUpdateSceneImage?.(l.patch);
    else if (l.pos !== undefined) (l.which === 'orig' ? p.onSubsPosYChange : p.onTransSubsPosYChange)?.(l.pos);
    else if (l.width !== undefined) (l.which === 'orig' ? p.onSubsWidthChange : p.onTransSubsWidthChange)?.(l.width);
  };
  const track = { onPointerMove: move, onPointerUp: end, onPointerCancel: end };

  const openMenu = (m: Menu) => setMenu(m);
  const localPoint = (e: ReactMouseEvent<HTMLElement>) => {
    const box = (e.currentTarget.closest('[data-overlay-root]') as HTMLElement | null)?.getBoundingClientRect();
    const k = box && box.width > 0 ? stage.width / box.width : 1;
    return { x: (e.clientX - (box?.left ?? 0)) * k, y: (e.clientY - (box?.top ?? 0)) * k };
  };

  // bottom first in the stacking order the export draws; the layer is the CSS z-index
  const order = elementDrawOrder(p.elements);
  const layerOf = new Map(order.map((o) => [o.el, o.layer]));
  const visible = order.map((o) => o.el as (typeof p.elements)[number]).filter((e) => t >= n(e.start_sec, 0) && t <= n(e.end_sec, 99_999));

  const subBox = (which: 'orig' | 'trans') => {
    const l = live?.to === 'sub' && live.which === which ? live : null;
    const value = l?.pos ?? subtitleBoxPosition(which === 'orig' ? p.subsPosY : p.transSubsPosY, which);
    const width = l?.width ?? (which === 'orig' ? n(p.subsWidth, 90) : n(p.transSubsWidth, 90));
    const lang = which === 'orig' ? p.originalLanguage ?? 'en' : p.targetLanguage ?? 'vi';
    const label = `${languageFlag(lang)} ${languageLabel(lang, which === 'orig' ? 'Gốc' : 'Dịch')}${which === 'orig' ? ' (Sub 1) • Y: ' : ' (Sub 2) • Y: '}${value}% • Rộng: ${width}%`;
    return (
      <div
        key={which}
        data-testid={`sub-box-${which}`}
        className="absolute -translate-x-1/2 -translate-y-1/2 cursor-ns-resize rounded border border-dashed border-amber-300/60"
        style={{ position: 'absolute', left: '50%', top: `${value}%`, width: `${width}%`, height: 28, transform: 'translate(-50%, -50%)', touchAction: 'none' }}
        onPointerDown={(ev) => start({ kind: 'sub', which, y: ev.clientY, start: value })(ev)}
        {...track}
      >
        <span className="absolute -top-4 left-0 whitespace-nowrap text-[9px] text-amber-200">{label}</span>
        {(['left', 'right'] as const).map((sd) => (
          <span
            key={sd}
            data-handle={`sub-${sd}`}
            className="absolute top-1/2 h-4 w-2 -translate-y-1/2 cursor-ew-resize rounded bg-amber-400"
            style={{ position: 'absolute', top: 6, width: 8, height: 16, [sd]: -4 }}
            onPointerDown={(ev) => start({ kind: 'subw', which, side: sd, x: ev.clientX, start: width })(ev)}
            {...track}
          />
        ))}
      </div>
    );
  };

  const languageStyle = isLanguageStyle(p.visualStyle ?? '');
  const videoFrame = () => {
    const lv = live?.to === 'video' ? live.patch : {};
    const x = lv.video_pos_x ?? n(p.videoPosX, 0);
    const y = lv.video_pos_y ?? n(p.videoPosY, 0);
    const scale = lv.video_scale ?? n(p.videoScale, 1);
    const height = lv.video_height_percent ?? n(p.videoHeightPercent, defaultVideoHeightPercent(p.videoAspectRatio));
    const box = videoFrameBox(stage, languageStyle, lv.video_height_percent ?? p.videoHeightPercent, p.videoAspectRatio);
    const selected = p.selectedElementId === 'scene_video';
    // the handles sit inside the frame: a full-width frame's edges are the canvas's, which clips
    const corner = (c: Corner) => (
      <span
        key={c}
        data-handle={`video-${c}`}
        className={HANDLE}
        style={{ position: 'absolute', width: 12, height: 12, [c[0] === 't' ? 'top' : 'bottom']: 2, [c[1] === 'l' ? 'left' : 'right']: 2 }}
        onPointerDown={(ev) => start({ kind: 'vcorner', corner: c, x: ev.clientX, y: ev.clientY, start: scale })(ev)}
        {...track}
      />
    );
    return (
      <div
        data-testid="scene-video-frame"
        className={`absolute cursor-move ${selected ? 'outline outline-2 outline-sky-400' : 'hover:outline hover:outline-1 hover:outline-sky-400/50'}`}
        style={{ position: 'absolute', left: box.left, top: box.top, width: box.width, height: box.height, transform: `translate(${x}px, ${y}px) scale(${scale})`, zIndex: 5, touchAction: 'none' }}
        onPointerDown={(ev) => start({ kind: 'video', x: ev.clientX, y: ev.clientY, start: { x, y } })(ev)}
        {...track}
      >
        {selected && (
          <>
            <span className="absolute left-1 top-1 whitespace-nowrap rounded bg-sky-600/90 px-1 text-[10px] text-white" style={{ position: 'absolute' }}>
              🎬 Video Scene <span data-testid="video-frame-label">{videoFrameLabel(height, x, y, scale)}</span>
            </span>
            {(['tl', 'tr', 'bl', 'br'] as const).map(corner)}
            {(['left', 'right'] as const).map((sd) => (
              <span
                key={sd}
                data-handle={`video-${sd}`}
                className="absolute top-1/2 h-5 w-2 -translate-y-1/2 rounded bg-sky-500"
                style={{ position: 'absolute', top: '45%', width: 8, height: 20, [sd]: 2 }}
                onPointerDown={(ev) => start({ kind: 'vside', side: sd, x: ev.clientX, start: scale })(ev)}
                {...track}
              />
            ))}
            {(['top', 'bottom'] as const).map((ed) => (
              <span
                key={ed}
                data-handle={`video-${ed}`}
                className="absolute left-1/2 h-2 w-5 -translate-x-1/2 rounded bg-sky-500"
                style={{ position: 'absolute', left: '45%', width: 20, height: 8, [ed]: 2 }}
                onPointerDown={(ev) => start({ kind: 'vedge', edge: ed, y: ev.clientY, start: height })(ev)}
                {...track}
              />
            ))}
            <div
              className="absolute -bottom-8 left-1/2 flex -translate-x-1/2 gap-1 rounded bg-slate-900/90 p-1 text-[10px] text-white"
              style={{ position: 'absolute', bottom: 14, left: '50%', transform: 'translateX(-50%)', display: 'flex', gap: 4 }}
              onPointerDown={(ev) => ev.stopPropagation()}
            >
              <button type="button" aria-pressed={p.videoFitMode === 'contain'} onClick={() => p.onUpdateSceneVideo?.({ video_fit_mode: 'contain' })}>Letterbox</button>
              <button type="button" aria-pressed={(p.videoFitMode ?? 'cover') === 'cover'} onClick={() => p.onUpdateSceneVideo?.({ video_fit_mode: 'cover' })}>Tràn Viền</button>
              <button type="button" onClick={() => p.onUpdateSceneVideo?.({ video_pos_x: 0, video_pos_y: 0, video_scale: 1 })}>Căn Giữa</button>
            </div>
          </>
        )}
      </div>
    );
  };

  const li = live?.to === 'image' ? live.patch : null;
  const focal = li ? { x: li.image_pos_x ?? 50, y: li.image_pos_y ?? 50 } : null;

  return (
    <div
      data-overlay-root
      className="absolute inset-0"
      style={{ position: 'absolute', inset: 0 }}
      onPointerDown={(e) => {
        setMenu(null);
        // the right button on a picture scene moves its focal point
        if (e.button === 2 && p.hasSceneImage && e.target === e.currentTarget) {
          p.onSelectElement('scene_image');
          begin({ kind: 'focal', x: e.clientX, y: e.clientY, start: { x: n(p.imagePosX, 50), y: n(p.imagePosY, 50) } }, e);
          return;
        }
        if (e.button === 0) p.onSelectElement(null);
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        if (e.target !== e.currentTarget || !p.hasSceneImage) return;
        const at = localPoint(e);
        const m: Menu = { kind: 'focal', ...menuPosition(at.x, at.y, { minX: 10, maxX: 180, minY: 10, maxY: 380 }) };
        // the menu event comes on the press on some systems, on the release on others
        if (gesture.current?.kind === 'focal') pendingMenu.current = m;
        else if (!liveRef.current) openMenu(m);
      }}
      {...track}
    >
      {(p.hasSceneVideo || languageStyle) && videoFrame()}
      {visible.map((el) => {
        const id = String(el.id);
        const l = live?.to === 'element' && live.id === id ? live.patch : null;
        const e = l ? { ...el, ...l } : el;
        const selected = id === p.selectedElementId;
        const anim = elementAnimationAt(e, t, now);
        const renderer = e.type === 'text' || e.type === 'badge' || !e.type ? textRenderer(e) : 'block';
        const mirror = renderer === 'mirror';
        const width = typeof e.width === 'number' ? e.width : isPictureElement(e) ? 25 : e.type === 'gradient_box' ? 100 : undefined;
        const rotate3d = mirror ? '' : ` perspective(${n(e.perspective, 800)}px) rotateX(${n(e.rotationX, 0)}deg) rotateY(${n(e.rotationY, 0)}deg)`;
        const gradient = e.type === 'gradient_box';
        return (
          <div
            key={id}
            data-element-id={id}
            className={`absolute cursor-move select-none ${selected ? 'outline outline-2 outline-violet-400' : ''}`}
            style={{
              position: 'absolute',
              left: `${n(e.x, 50)}%`,
              top: `${n(e.y, 50)}%`,
              width: width !== undefined ? `${width}%` : undefined,
              maxWidth: `${width ?? textWrapOf(e as Record<string, unknown>, typeof e.content === 'string' ? e.content : '').widthPercent}%`,
              transform: `translate(-50%, -50%) translate(${anim.translateX}px, ${anim.translateY}px)${rotate3d} rotate(${n(e.rotation, 0) + anim.rotation}deg) scale(${n(e.scale, 1) * anim.scale})`,
              zIndex: Math.min(80, layerOf.get(el) ?? 0) + (selected ? 100 : 15),
              opacity: (renderer === 'block' ? ownOpacity(e) : 1) * anim.opacity,
              filter: anim.blur > 0 ? `blur(${anim.blur}px)` : undefined,
              mixBlendMode: renderer === 'blend' ? (blendModeOf(e) as never) : undefined,
              touchAction: 'none',
            }}
            onPointerDown={(ev) => start({ kind: 'move', id, x: ev.clientX, y: ev.clientY, start: { x: n(e.x, 50), y: n(e.y, 50) } })(ev)}
            onContextMenu={(ev) => {
              ev.preventDefault();
              ev.stopPropagation();
              p.onSelectElement(id);
              const at = localPoint(ev);
              openMenu({ kind: 'layers', id, ...menuPosition(at.x, at.y, { minX: 8, maxX: 200, minY: 8, maxY: 420 }) });
            }}
            {...track}
          >
            <CanvasElementContent el={e} visibleRatio={anim.visibleRatio} selected={selected} />
            {selected && (
              <>
                {(['tl', 'tr', 'bl', 'br'] as const).map((c) => (
                  <span
                    key={c}
                    data-handle={c}
                    className={HANDLE}
                    style={{ position: 'absolute', width: 12, height: 12, [c[0] === 't' ? 'top' : 'bottom']: -6, [c[1] === 'l' ? 'left' : 'right']: -6 }}
                    onPointerDown={(ev) => start({ kind: 'corner', id, corner: c, x: ev.clientX, y: ev.clientY, start: n(e.scale, 1) })(ev)}
                    {...track}
                  />
                ))}
                {(['left', 'right'] as const).map((sd) => (
                  <span
                    key={sd}
                    data-handle={sd}
                    className="absolute top-1/2 h-4 w-2 -translate-y-1/2 rounded bg-violet-500"
                    style={{ position: 'absolute', top: 'calc(50% - 8px)', width: 8, height: 16, [sd]: -4 }}
                    onPointerDown={(ev) => {
                      const root = (ev.currentTarget.closest('[data-overlay-root]') as HTMLElement | null)?.getBoundingClientRect();
                      const own = (ev.currentTarget.parentElement as HTMLElement).getBoundingClientRect();
                      const drawn = root && root.width > 0 ? Math.round((own.width / root.width) * 100) : undefined;
                      start({ kind: 'side', id, side: sd, x: ev.clientX, start: n(e.width, drawn ?? 60) })(ev);
                    }}
                    {...track}
                  />
                ))}
                {gradient &&
                  (['top', 'bottom'] as const).map((ed) => (
                    <span
                      key={ed}
                      data-handle={`gradient-${ed}`}
                      className="absolute left-1/2 h-2 w-6 -translate-x-1/2 cursor-ns-resize rounded bg-violet-500"
                      style={{ position: 'absolute', left: 'calc(50% - 12px)', width: 24, height: 8, [ed]: -4 }}
                      onPointerDown={(ev) => start({ kind: 'gradient', id, edge: ed, y: ev.clientY, start: { height: n(rec(e.style).gradientHeightPercent, 35), y: n(e.y, 50) } })(ev)}
                      {...track}
                    />
                  ))}
                <span
                  data-handle="rotate"
                  className="absolute -top-6 left-1/2 h-3 w-3 -translate-x-1/2 rounded-full bg-emerald-400"
                  style={{ position: 'absolute', top: -24, left: 'calc(50% - 6px)', width: 12, height: 12 }}
                  onPointerDown={(ev) => start({ kind: 'rotate', id, x: ev.clientX, start: n(e.rotation, 0) })(ev)}
                  {...track}
                />
                <div className="absolute -top-14 left-1/2 flex -translate-x-1/2 gap-1 rounded bg-slate-900/90 p-1 text-[10px] text-white" style={{ position: 'absolute', top: -56, left: '50%', transform: 'translateX(-50%)', display: 'flex' }} onPointerDown={(ev) => ev.stopPropagation()}>
                  <button type="button" title="Đưa lên trên cùng" onClick={() => p.onReorderElement(id, 'top')}>⤒</button>
                  <button type="button" title="Đưa lên 1 lớp" onClick={() => p.onReorderElement(id, 'up')}>↑</button>
                  <button type="button" title="Đưa xuống 1 lớp" onClick={() => p.onReorderElement(id, 'down')}>↓</button>
                  <button type="button" title="Đưa xuống dưới cùng" onClick={() => p.onReorderElement(id, 'bottom')}>⤓</button>
                  <button type="button" title="Nhân bản (Duplicate)" onClick={() => p.onDuplicateElement(id)}>⧉</button>
                  <button type="button" title="Xóa phần tử" onClick={() => p.onDeleteElement(id)}>🗑</button>
                </div>
              </>
            )}
          </div>
        );
      })}
      {p.showWhisperSubs !== false && p.hasOriginalSub && subBox('orig')}
      {p.showWhisperSubs !== false && p.hasTransSub && subBox('trans')}
      {focal && (
        <>
          <div data-testid="focal-guide-x" className="pointer-events-none absolute inset-y-0 w-px bg-amber-300" style={{ position: 'absolute', top: 0, bottom: 0, width: 1, left: `${focal.x}%`, zIndex: 200 }} />
          <div className="pointer-events-none absolute inset-x-0 h-px bg-amber-300" style={{ position: 'absolute', left: 0, right: 0, height: 1, top: `${focal.y}%`, zIndex: 200 }} />
          <div className="pointer-events-none absolute left-1/2 top-3 -translate-x-1/2 whitespace-nowrap rounded bg-black/80 px-2 py-1 text-[10px] font-bold text-amber-200" style={{ position: 'absolute', zIndex: 201, top: 12, left: '50%', transform: 'translateX(-50%)' }}>
            VỊ TRÍ ẢNH HIỂN THỊ (FOCAL POINT) {focal.x}% / {focal.y}%
          </div>
        </>
      )}
      {menu && (
        <div
          role="menu"
          className="absolute min-w-[170px] rounded-lg border border-white/10 bg-slate-900/95 p-1 text-xs text-white shadow-xl"
          style={{ position: 'absolute', left: menu.x, top: menu.y, zIndex: 300 }}
          onPointerDown={(e) => e.stopPropagation()}
          onClick={() => setMenu(null)}
        >
          {menu.kind === 'layers' ? (
            <>
              <div className="px-2 py-1 font-bold text-white/60">Thứ Tự Lớp (Layers)</div>
              {(
                [
                  ['Đưa lên trên cùng', () => p.onReorderElement(menu.id, 'top')],
                  ['Đưa lên 1 lớp', () => p.onReorderElement(menu.id, 'up')],
                  ['Đưa xuống 1 lớp', () => p.onReorderElement(menu.id, 'down')],
                  ['Đưa xuống dưới cùng', () => p.onReorderElement(menu.id, 'bottom')],
                  ['Nhân bản (Duplicate)', () => p.onDuplicateElement(menu.id)],
                  ['Xóa phần tử', () => p.onDeleteElement(menu.id)],
                ] as const
              ).map(([label, run]) => (
                <button key={label} type="button" role="menuitem" className="block w-full rounded px-2 py-1 text-left hover:bg-white/10" onClick={run}>{label}</button>
              ))}
            </>
          ) : (
            <>
              <div className="px-2 py-1 font-bold text-white/60">Căn Vị Trí Ảnh Nhanh</div>
              <div className="grid grid-cols-3 gap-1 p-1" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 4 }}>
                {[0, 50, 100].flatMap((y) =>
                  [0, 50, 100].map((x) => (
                    <button key={`${x}-${y}`} type="button" role="menuitem" aria-label={`${x}% / ${y}%`} className="rounded bg-white/10 px-2 py-1 hover:bg-violet-600" onClick={() => p.onUpdateSceneImage?.({ image_pos_x: x, image_pos_y: y })}>
                      ●
                    </button>
                  )),
                )}
              </div>
              <button type="button" role="menuitem" className="block w-full rounded px-2 py-1 text-left hover:bg-white/10" onClick={() => p.onUpdateSceneImage?.({ image_pos_x: 50, image_pos_y: 50 })}>Đặt lại mặc định (50% / 50%)</button>
              {p.onDuplicateScene && p.activeSceneId !== undefined && (
                <button type="button" role="menuitem" className="block w-full rounded px-2 py-1 text-left hover:bg-white/10" onClick={() => p.onDuplicateScene!(p.activeSceneId!)}>Nhân đôi phân cảnh này (Duplicate)</button>
              )}
            </>
          )}
        </div>
      )}
    </div>
  );
}
