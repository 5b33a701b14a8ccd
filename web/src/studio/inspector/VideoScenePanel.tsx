'use client';
// The scene's video: framing, mask, speed, colour and curves; and the
// background picture's focal point.
import { useState } from 'react';
import { ColorAdjustPanel } from './ColorAdjustPanel';
import { CurvesEditor } from './CurvesEditor';
import { Chip, Chips, Section, Slider, pct } from './controls';
import { clamp, round2, sceneOriginalSec, speedPatch } from './rules';
import type { MaskShape, ScenePatch, StudioScene, VideoMask } from './types';

const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const HEIGHT_BY_ASPECT: Record<string, number> = { '1:1': 56, '4:3': 42, '4:5': 70, '9:16': 100 };

const MASKS: ReadonlyArray<readonly [MaskShape, string]> = [
  ['none', 'Không Mặt Nạ'], ['split', 'Tách Đôi (Split)'], ['filmstrip', 'Dải Phim (Filmstrip)'], ['circle', 'Hình Tròn (Circle)'], ['rectangle', 'Chữ Nhật (Rectangle)'],
  ['heart', 'Trái Tim (Heart)'], ['star', 'Ngôi Sao (Star)'], ['text', 'Mặt Nạ Chữ (Text)'], ['brush', 'Nét Cọ (Brush)'], ['pen', 'Bút Vẽ (Pen)'],
];
const CURVES: ReadonlyArray<readonly [string, string, string]> = [
  ['hero', 'Hero', 'Nhanh - Chậm ở giữa - Nhanh'], ['bullet', 'Bullet Time', 'Chậm cực độ ở giữa cảnh (Ma trận)'], ['montage', 'Montage', 'Dồn dập nhịp điệu cao'],
  ['flash_in', 'Flash In', 'Bùng nổ cực nhanh đầu cảnh'], ['flash_out', 'Flash Out', 'Bình thường rồi bùng nổ cuối cảnh'],
];
const DEFAULT_MASK: VideoMask = { shape: 'none', scale: 1, x: 0, y: 0, rotation: 0, feather: 0, round_corners: 0, inverted: false };

export interface VideoScenePanelProps {
  scene: StudioScene;
  onUpdate: (patch: ScenePatch) => void;
  /** The blurred-background look is on (its sliders show). */
  blurBackground?: boolean;
  onBlurUpdate?: (patch: ScenePatch) => void;
  onApplyAll?: (patch: ScenePatch) => void;
}

function Basic({ scene, onUpdate, blurBackground, onBlurUpdate }: VideoScenePanelProps) {
  const scale = num(scene.video_scale, 1);
  const aspect = typeof scene.video_aspect_ratio === 'string' ? scene.video_aspect_ratio : '16:9';
  const height = num(scene.video_height_percent, HEIGHT_BY_ASPECT[aspect] ?? 35);
  const fit = scene.video_fit_mode === 'contain' ? 'contain' : 'cover';
  const x = num(scene.video_pos_x, 0);
  const y = num(scene.video_pos_y, 0);
  const blur = onBlurUpdate ?? onUpdate;
  return (
    <>
      <Section title="🔍 Thu phóng">
        <div className="flex items-end gap-1">
          <Chip onClick={() => onUpdate({ video_scale: round2(clamp(scale - 0.05, 0.4, 2.5)) })}>-</Chip>
          <div className="flex-1"><Slider label="Zoom" value={Math.round(scale * 100)} min={40} max={250} step={5} shown={pct(scale)} onChange={(v) => onUpdate({ video_scale: v / 100 })} /></div>
          <Chip onClick={() => onUpdate({ video_scale: round2(clamp(scale + 0.05, 0.4, 2.5)) })}>+</Chip>
        </div>
        <Chips>{[0.7, 0.9, 1, 1.25, 1.5].map((v) => <Chip key={v} active={Math.abs(scale - v) <= 0.03} onClick={() => onUpdate({ video_scale: v })}>{pct(v)}</Chip>)}</Chips>
      </Section>
      <Section title="📏 Khung video">
        <Slider label="Chiều cao khung" value={height} min={10} max={100} shown={height + '%'} onChange={(v) => onUpdate({ video_height_percent: v })} />
        <Chips>
          {[['25% Strip', 25], ['35% 16:9', 35], ['45% 4:3', 45], ['56% 1:1', 56], ['70% 4:5', 70], ['100% Full', 100]].map(([l, v]) => (
            <Chip key={l} active={height === v} onClick={() => onUpdate({ video_height_percent: v })}>{l}</Chip>
          ))}
        </Chips>
        <Chips>
          {([['Tự Động', 'auto', null], ['16:9 Phim', '16:9', 35], ['4:3 TV', '4:3', 45], ['1:1 Vuông', '1:1', 56], ['4:5 Dọc', '4:5', 70], ['9:16 Full', '9:16', 100]] as const).map(([l, a, h]) => (
            <Chip key={a} active={aspect === a} onClick={() => onUpdate(h === null ? { video_aspect_ratio: a } : { video_aspect_ratio: a, video_height_percent: h })}>{l}</Chip>
          ))}
        </Chips>
        <Chips>
          <Chip active={fit === 'contain'} onClick={() => onUpdate({ video_fit_mode: 'contain' })}>Nằm Gọn Ở Giữa</Chip>
          <Chip active={fit === 'cover'} onClick={() => onUpdate({ video_fit_mode: 'cover' })}>Cắt Tràn Khung</Chip>
        </Chips>
        <Slider label="Zoom khung" value={Math.round(clamp(scale, 0.5, 3) * 100)} min={50} max={300} step={5} shown={pct(scale)} onChange={(v) => onUpdate({ video_scale: v / 100 })} />
        <Chips>{[['50%', 0.5], ['100% Gốc', 1], ['150%', 1.5], ['200%', 2]].map(([l, v]) => <Chip key={l} onClick={() => onUpdate({ video_scale: v })}>{l}</Chip>)}</Chips>
      </Section>
      <Section title="✥ Vị trí">
        <Slider label="X" value={x} min={-300} max={300} step={2} shown={x + 'px'} onChange={(v) => onUpdate({ video_pos_x: v })} />
        <Slider label="Y" value={y} min={-400} max={400} step={2} shown={y + 'px'} onChange={(v) => onUpdate({ video_pos_y: v })} />
        <Chips>
          <Chip onClick={() => onUpdate({ video_pos_y: -120 })}>Lên Đỉnh</Chip>
          <Chip onClick={() => onUpdate({ video_pos_x: 0, video_pos_y: 0, video_scale: 1 })}>Căn Giữa</Chip>
          <Chip onClick={() => onUpdate({ video_pos_y: 120 })}>Xuống Đáy</Chip>
          <Chip onClick={() => onUpdate({ video_pos_x: 0, video_pos_y: 0, video_scale: 1, video_fit_mode: 'contain' })}>Fit Giữa</Chip>
        </Chips>
      </Section>
      {blurBackground && (
        <Section title="🌫️ Nền mờ">
          <Slider label="Dải trên" value={num(scene.bg_blur_top_percent, 25)} min={0} max={50} onChange={(v) => blur({ bg_blur_top_percent: v })} />
          <Slider label="Dải dưới" value={num(scene.bg_blur_bottom_percent, 25)} min={0} max={50} onChange={(v) => blur({ bg_blur_bottom_percent: v })} />
          <Slider label="Độ mờ" value={num(scene.bg_blur_intensity, 20)} min={5} max={50} shown={num(scene.bg_blur_intensity, 20) + 'px'} onChange={(v) => blur({ bg_blur_intensity: v })} />
          <Slider label="Zoom nền" value={num(scene.bg_blur_scale, 1.5)} min={1} max={3} step={0.05} onChange={(v) => blur({ bg_blur_scale: v })} />
          <Chip onClick={() => blur({ video_pos_x: 0, video_pos_y: 0, video_scale: 1, bg_blur_top_percent: 25, bg_blur_bottom_percent: 25, bg_blur_scale: 1.5, bg_blur_intensity: 20 })}>
            Căn Giữa & Đặt Lại Chuẩn 16:9
          </Chip>
        </Section>
      )}
    </>
  );
}

function Mask({ scene, onUpdate }: VideoScenePanelProps) {
  const mask: VideoMask = { ...DEFAULT_MASK, ...((scene.video_mask as Partial<VideoMask>) ?? {}) };
  const set = (patch: Partial<VideoMask>) => onUpdate({ video_mask: { ...mask, ...patch } });
  return (
    <Section title="🎭 Mặt nạ">
      <Chips>{MASKS.map(([id, l]) => <Chip key={id} active={mask.shape === id} onClick={() => set({ shape: id })}>{l}</Chip>)}</Chips>
      {mask.shape !== 'none' && (
        <>
          <Slider label="Kích thước" value={Math.round(mask.scale * 100)} min={10} max={200} step={5} shown={pct(mask.scale)} onChange={(v) => set({ scale: v / 100 })} />
          <Slider label="Làm mềm" value={mask.feather} min={0} max={100} step={2} shown={mask.feather + 'px'} onChange={(v) => set({ feather: v })} />
          <Slider label="X" value={mask.x} min={-50} max={50} shown={mask.x + '%'} onChange={(v) => set({ x: v })} />
          <Slider label="Y" value={mask.y} min={-50} max={50} shown={mask.y + '%'} onChange={(v) => set({ y: v })} />
          <Chip active={mask.inverted} onClick={() => set({ inverted: !mask.inverted })}>{mask.inverted ? 'Đang Bật 🔄' : 'Tắt'}</Chip>
        </>
      )}
    </Section>
  );
}

function Speed({ scene, onUpdate }: VideoScenePanelProps) {
  const rate = clamp(num(scene.video_speed, 1), 0.1, 100);
  const orig = sceneOriginalSec(scene);
  const pitch = scene.maintain_pitch !== false;
  const curve = typeof scene.speed_curve === 'string' ? scene.speed_curve : 'none';
  return (
    <Section title="⚡ Tốc độ">
      <div className="text-xs text-slate-300" data-testid="speed-summary">
        {`${rate.toFixed(2)}x · Gốc ${round2(orig)}s → ${round2(orig / rate)}s`}
      </div>
      <Slider label="Tốc độ phát" value={Math.min(rate, 5)} min={0.1} max={5} step={0.05} shown={rate.toFixed(2) + 'x'} onChange={(v) => onUpdate(speedPatch(scene, v))} />
      <Chips>{[0.5, 0.75, 1, 1.5, 2].map((v) => <Chip key={v} active={rate === v} onClick={() => onUpdate(speedPatch(scene, v))}>{v}x</Chip>)}</Chips>
      <Chip active={pitch} onClick={() => onUpdate({ maintain_pitch: !pitch })}>{pitch ? 'Giữ cao độ giọng: Bật' : 'Giữ cao độ giọng: Tắt'}</Chip>
      <div className="space-y-1">
        {CURVES.map(([id, l, note]) => (
          <Chip key={id} active={curve === id} title={note} onClick={() => onUpdate({ speed_curve: curve === id ? 'none' : id })}>{`${l} — ${note}`}</Chip>
        ))}
      </div>
    </Section>
  );
}

export function VideoScenePanel(props: VideoScenePanelProps) {
  const [tab, setTab] = useState<'basic' | 'mask' | 'speed' | 'color' | 'curves'>('basic');
  const tabs = [['basic', 'Cơ Bản'], ['mask', 'Mặt Nạ'], ['speed', 'Tốc Độ'], ['color', 'Chỉnh Màu'], ['curves', 'Curves']] as const;
  return (
    <div className="space-y-3" data-testid="video-scene-panel">
      <div className="flex flex-wrap gap-1" role="tablist">
        {tabs.map(([id, l]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}
            className={`rounded-md px-2 py-1 text-xs ${tab === id ? 'bg-orange-500/30 text-white' : 'bg-white/5 text-slate-400'}`}>{l}</button>
        ))}
      </div>
      {tab === 'basic' && <Basic {...props} />}
      {tab === 'mask' && <Mask {...props} />}
      {tab === 'speed' && <Speed {...props} />}
      {tab === 'color' && <ColorAdjustPanel scene={props.scene} onUpdate={props.onUpdate} onApplyAll={props.onApplyAll} />}
      {tab === 'curves' && <CurvesEditor scene={props.scene} onUpdate={props.onUpdate} onApplyAll={props.onApplyAll} />}
    </div>
  );
}

const FOCAL: ReadonlyArray<readonly [string, number, number]> = [
  ['↖️ Trên-Trái', 0, 0], ['⬆️ Trên-Giữa', 50, 0], ['↗️ Trên-Phải', 100, 0], ['⬅️ Giữa-Trái', 0, 50], ['🎯 Chính Giữa', 50, 50],
  ['➡️ Giữa-Phải', 100, 50], ['↙️ Dưới-Trái', 0, 100], ['⬇️ Dưới-Giữa', 50, 100], ['↘️ Dưới-Phải', 100, 100],
];

export interface ImagePanelProps {
  values: Record<string, unknown>;
  onUpdate: (patch: ScenePatch) => void;
}

export function ImagePanel({ values, onUpdate }: ImagePanelProps) {
  const x = num(values.image_pos_x, 50);
  const y = num(values.image_pos_y, 50);
  const scale = num(values.image_scale, 1);
  return (
    <div className="space-y-3" data-testid="image-panel">
      <div className="grid grid-cols-3 gap-1">
        {FOCAL.map(([l, fx, fy]) => <Chip key={l} active={x === fx && y === fy} onClick={() => onUpdate({ image_pos_x: fx, image_pos_y: fy })}>{l}</Chip>)}
      </div>
      <Slider label="Tiêu điểm X" value={x} min={0} max={100} shown={x + '%'} onChange={(v) => onUpdate({ image_pos_x: v })} />
      <Slider label="Tiêu điểm Y" value={y} min={0} max={100} shown={y + '%'} onChange={(v) => onUpdate({ image_pos_y: v })} />
      <Slider label="Zoom ảnh" value={scale} min={1} max={3} step={0.05} shown={pct(scale)} onChange={(v) => onUpdate({ image_scale: v })} />
      <Chip onClick={() => onUpdate({ image_pos_x: 50, image_pos_y: 50, image_scale: 1 })}>Đặt lại</Chip>
      <p className="text-[11px] text-slate-400">Mẹo: giữ chuột phải và kéo trên khung hình để di chuyển ảnh nền.</p>
    </div>
  );
}
