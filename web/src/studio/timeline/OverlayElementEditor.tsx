'use client';
// The active scene's overlay elements over the preview: select, move, scale,
// widen, rotate, layer, duplicate, delete; and the subtitle boxes.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { OverlayElement } from '@/project/types';
import { cornerScale, dragElement, DEFAULT_STAGE, rotationAfter, sideWidth, subtitlePosition, type Corner, type Side, type StageSize } from './element-gestures';
import { elementTextStyle } from './element-style';
import { languageFlag, languageLabel } from './languageFlag';

export type ReorderDirection = 'top' | 'up' | 'down' | 'bottom';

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
  subsPosY?: number;
  transSubsPosY?: number;
  subsWidth?: number;
  transSubsWidth?: number;
  onSubsPosYChange?: (v: number) => void;
  onTransSubsPosYChange?: (v: number) => void;
}

type Gesture =
  | { kind: 'move'; id: string; x: number; y: number; start: { x: number; y: number } }
  | { kind: 'corner'; id: string; corner: Corner; x: number; y: number; start: number }
  | { kind: 'side'; id: string; side: Side; x: number; start: number }
  | { kind: 'rotate'; id: string; x: number; start: number }
  | { kind: 'sub'; which: 'orig' | 'trans'; y: number; start: number };

const isPicture = (e: OverlayElement) => {
  const c = typeof e.content === 'string' ? e.content : '';
  return e.type === 'image' || e.type === 'brand_icon' || (e.type === 'sticker' && /^(http|data:|blob:|\/)/.test(c));
};
const n = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

export function OverlayElementEditor(p: OverlayElementEditorProps) {
  const stage = p.stageSize ?? DEFAULT_STAGE;
  const gesture = useRef<Gesture | null>(null);
  const [live, setLive] = useState<{ id: string; patch: Partial<OverlayElement> } | null>(null);
  const [subLive, setSubLive] = useState<{ which: 'orig' | 'trans'; value: number } | null>(null);
  const t = p.currentSceneTimeSec;

  const start = (g: Gesture) => (e: ReactPointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    if ('id' in g) p.onSelectElement(g.id);
    gesture.current = g;
    e.currentTarget.setPointerCapture?.(e.pointerId);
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
    if (g.kind === 'sub') {
      setSubLive({ which: g.which, value: subtitlePosition(g.start, (e.clientY - g.y) * r, stage) });
      return;
    }
    const dx = (e.clientX - g.x) * r;
    let patch: Partial<OverlayElement>;
    if (g.kind === 'move') patch = dragElement(g.start, dx, (e.clientY - g.y) * r, stage);
    else if (g.kind === 'corner') patch = { scale: cornerScale(g.start, g.corner, dx, (e.clientY - g.y) * r) };
    else if (g.kind === 'side') patch = { width: sideWidth(g.start, g.side, dx, stage) };
    else patch = { rotation: rotationAfter(g.start, dx) };
    setLive({ id: g.id, patch });
  };
  const end = () => {
    const g = gesture.current;
    gesture.current = null;
    if (g?.kind === 'sub' && subLive) (g.which === 'orig' ? p.onSubsPosYChange : p.onTransSubsPosYChange)?.(subLive.value);
    if (g && g.kind !== 'sub' && live) p.onUpdateElement(live.id, live.patch);
    setLive(null);
    setSubLive(null);
  };

  const visible = p.elements.filter((e) => t >= n(e.start_sec, 0) && t <= n(e.end_sec, 99_999));
  const subBox = (which: 'orig' | 'trans') => {
    const value = subLive?.which === which ? subLive.value : which === 'orig' ? n(p.subsPosY, 82) : n(p.transSubsPosY, 88);
    const width = which === 'orig' ? n(p.subsWidth, 90) : n(p.transSubsWidth, 90);
    const lang = which === 'orig' ? p.originalLanguage ?? 'en' : p.targetLanguage ?? 'vi';
    const label = `${languageFlag(lang)} ${languageLabel(lang, which === 'orig' ? 'Gốc' : 'Dịch')}${which === 'orig' ? ' (Sub 1) • Y: ' : ' (Sub 2) • Y: '}${value}% • Rộng: ${width}%`;
    return (
      <div
        key={which}
        data-testid={`sub-box-${which}`}
        className="absolute -translate-x-1/2 -translate-y-1/2 cursor-ns-resize rounded border border-dashed border-amber-300/60"
        style={{ left: '50%', top: `${value}%`, width: `${width}%`, height: 28, touchAction: 'none' }}
        onPointerDown={(ev) => start({ kind: 'sub', which, y: ev.clientY, start: value })(ev)}
        onPointerMove={move}
        onPointerUp={end}
      >
        <span className="absolute -top-4 left-0 whitespace-nowrap text-[9px] text-amber-200">{label}</span>
      </div>
    );
  };

  return (
    <div data-overlay-root className="absolute inset-0" onPointerDown={() => p.onSelectElement(null)}>
      {visible.map((el) => {
        const id = String(el.id);
        const e = live?.id === id ? { ...el, ...live.patch } : el;
        const selected = id === p.selectedElementId;
        const width = typeof e.width === 'number' ? e.width : isPicture(e) ? 25 : undefined;
        const content = typeof e.content === 'string' ? e.content : '';
        return (
          <div
            key={id}
            data-element-id={id}
            className={`absolute cursor-move select-none ${selected ? 'outline outline-2 outline-violet-400' : ''}`}
            style={{
              left: `${n(e.x, 50)}%`,
              top: `${n(e.y, 50)}%`,
              width: width !== undefined ? `${width}%` : undefined,
              maxWidth: `${width ?? 96}%`,
              transform: `translate(-50%, -50%) perspective(${n(e.perspective, 800)}px) rotateX(${n(e.rotationX, 0)}deg) rotateY(${n(e.rotationY, 0)}deg) rotate(${n(e.rotation, 0)}deg) scale(${n(e.scale, 1)})`,
              zIndex: n(e.zIndex, 25) + (selected ? 50 : 15),
              opacity: n(e.opacity, n((e.style as { opacity?: number } | undefined)?.opacity, 1)),
              touchAction: 'none',
            }}
            onPointerDown={(ev) => start({ kind: 'move', id, x: ev.clientX, y: ev.clientY, start: { x: n(e.x, 50), y: n(e.y, 50) } })(ev)}
            onPointerMove={move}
            onPointerUp={end}
            onContextMenu={(ev) => {
              ev.preventDefault();
              p.onSelectElement(id);
            }}
          >
            {isPicture(e) ? (
              <img src={content} alt="" className="pointer-events-none block w-full" draggable={false} />
            ) : e.type === 'gradient_box' ? (
              <div style={{ height: 4.5 * n((e.style as { gradientHeightPercent?: number })?.gradientHeightPercent, 35), minWidth: 280 }} />
            ) : (
              <div style={elementTextStyle(e)}>{content || 'Nhập chữ...'}</div>
            )}
            {selected && (
              <>
                {(['tl', 'tr', 'bl', 'br'] as const).map((c) => (
                  <span
                    key={c}
                    data-handle={c}
                    className={`absolute h-3 w-3 rounded-full border border-white bg-violet-500 ${c[0] === 't' ? '-top-1.5' : '-bottom-1.5'} ${c[1] === 'l' ? '-left-1.5' : '-right-1.5'}`}
                    onPointerDown={(ev) => start({ kind: 'corner', id, corner: c, x: ev.clientX, y: ev.clientY, start: n(e.scale, 1) })(ev)}
                    onPointerMove={move}
                    onPointerUp={end}
                  />
                ))}
                {(['left', 'right'] as const).map((sd) => (
                  <span
                    key={sd}
                    data-handle={sd}
                    className={`absolute top-1/2 h-4 w-2 -translate-y-1/2 rounded bg-violet-500 ${sd === 'left' ? '-left-1' : '-right-1'}`}
                    onPointerDown={(ev) => start({ kind: 'side', id, side: sd, x: ev.clientX, start: n(e.width, 60) })(ev)}
                    onPointerMove={move}
                    onPointerUp={end}
                  />
                ))}
                <span
                  data-handle="rotate"
                  className="absolute -top-6 left-1/2 h-3 w-3 -translate-x-1/2 rounded-full bg-emerald-400"
                  onPointerDown={(ev) => start({ kind: 'rotate', id, x: ev.clientX, start: n(e.rotation, 0) })(ev)}
                  onPointerMove={move}
                  onPointerUp={end}
                />
                <div className="absolute -top-14 left-1/2 flex -translate-x-1/2 gap-1 rounded bg-slate-900/90 p-1 text-[10px] text-white" onPointerDown={(ev) => ev.stopPropagation()}>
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
    </div>
  );
}
