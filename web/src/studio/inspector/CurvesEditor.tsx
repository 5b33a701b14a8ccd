'use client';
// Tone curves of the active scene: four channels of up to six points on a
// 256 × 256 grid.
import { useRef, useState, type PointerEvent } from 'react';
import { areCurvesActive, type CurvePoint } from '@/looks/color-adjust';
import { useLanguage } from '@/app-frame/AppProvider';
import { CURVE_CHANNELS, CURVE_PRESETS, identityCurves, sceneCurves, type CurveChannel } from './colour-rules';
import { curvePath, dragCurve, pressCurve, removeCurvePoint, sortedPoints } from './rules';
import { Chip, Chips } from './controls';
import type { ScenePatch, StudioScene } from './types';

const SIZE = 256;

export interface CurvesEditorProps {
  scene: StudioScene;
  onUpdate: (patch: ScenePatch) => void;
  onApplyAll?: (patch: ScenePatch) => void;
}

export function CurvesEditor({ scene, onUpdate, onApplyAll }: CurvesEditorProps) {
  const { t } = useLanguage();
  const [channel, setChannel] = useState<CurveChannel>('rgb');
  const [grabbed, setGrabbed] = useState<number | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const curves = sceneCurves(scene);
  const points = curves[channel];
  const colour = CURVE_CHANNELS.find((c) => c.id === channel)!.colour;

  const write = (next: CurvePoint[]) => onUpdate({ curves: { ...curves, [channel]: sortedPoints(next) } });
  const at = (e: { clientX: number; clientY: number }): CurvePoint => {
    const r = svg.current!.getBoundingClientRect();
    return { x: ((e.clientX - r.left) / r.width) * 255, y: 255 - ((e.clientY - r.top) / r.height) * 255 };
  };
  const down = (e: PointerEvent<SVGSVGElement>) => {
    const r = pressCurve(points, at(e));
    setGrabbed(r.grabbed);
    if (r.points !== points) write(r.points);
    if (r.grabbed !== null) svg.current?.setPointerCapture?.(e.pointerId);
  };
  const move = (e: PointerEvent<SVGSVGElement>) => {
    if (grabbed === null || grabbed >= points.length) return;
    const r = dragCurve(points, grabbed, at(e));
    setGrabbed(r.grabbed);
    write(r.points);
  };
  const up = () => setGrabbed(null);
  const dbl = (e: { clientX: number; clientY: number }) => {
    const r = pressCurve(points, at(e));
    if (r.grabbed === null || r.points !== points) return;
    const next = removeCurvePoint(points, r.grabbed);
    if (next !== points) write(next);
    setGrabbed(null);
  };

  const path = curvePath(points, SIZE);
  const first = points[0]!;
  const last = points[points.length - 1]!;
  const fill = `${path} L ${(last.x / 255) * SIZE} ${SIZE} L ${(first.x / 255) * SIZE} ${SIZE} Z`;
  return (
    <div className="space-y-2" data-testid="curves-editor">
      <div className="flex gap-1" role="tablist">
        {CURVE_CHANNELS.map((c) => (
          <button key={c.id} role="tab" type="button" aria-selected={channel === c.id} onClick={() => { setChannel(c.id); setGrabbed(null); }}
            className={`flex-1 rounded px-1.5 py-1 text-[10px] ${channel === c.id ? 'bg-white/15 text-white' : 'bg-white/5 text-slate-400'}`} style={{ borderBottom: `2px solid ${c.colour}` }}>
            {c.label}
          </button>
        ))}
      </div>
      <svg ref={svg} width={SIZE} height={SIZE} viewBox={`0 0 ${SIZE} ${SIZE}`} role="img" aria-label="curve"
        className="touch-none select-none rounded-lg border border-white/10 bg-black/50"
        onPointerDown={down} onPointerMove={move} onPointerUp={up} onPointerCancel={up} onDoubleClick={dbl}>
        {[64, 128, 192].map((g) => (
          <g key={g} stroke="rgba(255,255,255,0.08)">
            <line x1={g} y1={0} x2={g} y2={SIZE} />
            <line x1={0} y1={g} x2={SIZE} y2={g} />
          </g>
        ))}
        <line x1={0} y1={SIZE} x2={SIZE} y2={0} stroke="rgba(255,255,255,0.3)" strokeDasharray="4 4" />
        <path d={fill} fill={colour} fillOpacity={0.15} stroke="none" />
        <path d={path} fill="none" stroke={colour} strokeWidth={2} />
        {points.map((p, i) => (
          <circle key={i} data-point={i} cx={(p.x / 255) * SIZE} cy={SIZE - (p.y / 255) * SIZE} r={grabbed === i ? 6 : 4.5} fill={grabbed === i ? colour : '#0F172A'} stroke={colour} strokeWidth={2} />
        ))}
      </svg>
      <div className="font-mono text-[10px] text-slate-500" data-testid="curve-points">{points.map((p) => `${p.x},${p.y}`).join(' ')}</div>
      <Chips>
        <Chip onClick={() => write([{ x: 0, y: 0 }, { x: 255, y: 255 }])}>{t('Reset Kênh', 'Reset Channel')}</Chip>
        {CURVE_PRESETS.map((p) => (
          <Chip key={p.id} onClick={() => onUpdate({ curves: { ...identityCurves(), ...p.curves } })}>{p.name}</Chip>
        ))}
      </Chips>
      <div className="flex gap-2">
        <Chip disabled={!areCurvesActive(curves)} onClick={() => onUpdate({ curves: identityCurves() })}>{t('Đặt lại tất cả', 'Reset All')}</Chip>
        {onApplyAll && <Chip onClick={() => onApplyAll({ curves })}>{t('Áp dụng cho tất cả phân cảnh', 'Apply to All Scenes')}</Chip>}
      </div>
    </div>
  );
}

export default CurvesEditor;
