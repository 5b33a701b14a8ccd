// Kinetic bridges: a finance page whose edges are joined to its neighbours by full-screen shape moves.
import type { Ctx2D } from '@/scene-spec/canvas';
import { drawBaseLayout } from './base-layout';
import { chartScale } from './chart';
import { S, drawText, roundRect, withAlpha, type MediaMap } from './draw';
import { drawStudyPage, withDesignScale } from './study';
import { themeOf, type FinancialScene, type KineticBridge, type StudyLayout } from './types';

type Design = {
  base: 'depth' | 'finance';
  start_frame: number;
  layout?: StudyLayout;
  art?: 'energy';
  transition_in?: KineticBridge;
  transition_out?: KineticBridge;
};

const HOME: [number, number] = [975, 1770];

/** Where the bridge stands at global frame F: u in 0..1 while it runs, else null. */
export function bridgePhase(bridge: KineticBridge | undefined, F: number): number | null {
  if (!bridge) return null;
  const u = (F - bridge.boundary_frame) / bridge.duration_frames + 0.5;
  return u >= 0 && u <= 1 ? u : null;
}

function superellipse(ctx: Ctx2D, cx: number, cy: number, rx: number, ry: number, n: number): void {
  ctx.beginPath();
  for (let k = 0; k <= 72; k++) {
    const a = (k / 72) * Math.PI * 2;
    const c = Math.cos(a);
    const s = Math.sin(a);
    const x = cx + rx * Math.sign(c) * Math.abs(c) ** (2 / n);
    const y = cy + ry * Math.sign(s) * Math.abs(s) ** (2 / n);
    if (k === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.closePath();
}

function drawBridge(ctx: Ctx2D, bridge: KineticBridge, u: number): void {
  // cover grows to the full screen at the boundary (u = 0.5) and shrinks after it
  const cover = u <= 0.5 ? S(u / 0.5) : 1 - S((u - 0.5) / 0.5);
  const full = Math.hypot(1080, 1920);
  ctx.save();
  ctx.fillStyle = bridge.color;
  ctx.strokeStyle = bridge.color;
  const [fx, fy] = bridge.from;
  const [tx, ty] = bridge.to;
  const at: [number, number] = u <= 0.5 ? [fx + (540 - fx) * S(u / 0.5), fy + (960 - fy) * S(u / 0.5)] : [540 + (tx - 540) * S((u - 0.5) / 0.5), 960 + (ty - 960) * S((u - 0.5) / 0.5)];
  switch (bridge.kind) {
    case 'sticker_match': {
      ctx.beginPath();
      ctx.arc(at[0], at[1], cover * full, 0, Math.PI * 2);
      ctx.fill();
      // the label sticker rides a cubic path from `from` through the centre to `to`
      const s = u;
      const p0 = bridge.from, p3 = bridge.to;
      const p1: [number, number] = [540, 960 - 400];
      const p2: [number, number] = [540, 960 + 400];
      const b = (a: number, b1: number, c: number, d: number) =>
        (1 - s) ** 3 * a + 3 * (1 - s) ** 2 * s * b1 + 3 * (1 - s) * s * s * c + s ** 3 * d;
      const x = b(p0[0], p1[0], p2[0], p3[0]);
      const y = b(p0[1], p1[1], p2[1], p3[1]);
      ctx.translate(x, y);
      ctx.rotate(-0.12 + 0.24 * s);
      ctx.fillStyle = '#FFFFFF';
      roundRect(ctx, -260, -70, 520, 140, 24);
      ctx.fill();
      drawText(ctx, bridge.carry ?? bridge.label, -240, -34, { weight: 900, size: 56, color: bridge.color, width: 480, maxLines: 1, fit: true, align: 'center' });
      break;
    }
    case 'line_iris': {
      ctx.beginPath();
      ctx.arc(540, 960, cover * full * 0.6, 0, Math.PI * 2);
      ctx.fill();
      ctx.lineWidth = 10;
      ctx.strokeStyle = '#FFFFFF';
      // a stepped line climbs across the disc
      ctx.beginPath();
      const steps = 6;
      let y = 1500;
      ctx.moveTo(90, y);
      for (let k = 1; k <= steps; k++) {
        const x = 90 + ((900 * k) / steps) * cover;
        ctx.lineTo(x, y);
        y -= 110 * cover;
        ctx.lineTo(x, y);
      }
      ctx.stroke();
      break;
    }
    case 'bauhaus_pivot': {
      const r = cover * full * 0.75;
      for (let k = 0; k < 4; k++) {
        ctx.save();
        ctx.translate(540, 960);
        ctx.rotate((Math.PI / 2) * k + (1 - cover) * Math.PI * 0.75);
        ctx.fillStyle = k % 2 === 0 ? bridge.color : withAlpha(bridge.color, 0.85);
        ctx.beginPath();
        ctx.moveTo(0, 0);
        ctx.arc(0, 0, r, 0, Math.PI / 2);
        ctx.closePath();
        ctx.fill();
        ctx.restore();
      }
      break;
    }
    case 'shape_morph': {
      superellipse(ctx, 540, 960, cover * 1100, cover * 1500, 2 + 6 * cover);
      ctx.fill();
      break;
    }
  }
  ctx.restore();
  // the label, near the end of the first half
  const show = S((u - 0.3) / 0.15) * (1 - S((u - 0.62) / 0.1));
  if (show > 0 && bridge.kind !== 'sticker_match') {
    ctx.save();
    ctx.globalAlpha = show;
    drawText(ctx, bridge.label, 80, 900, { weight: 900, size: 76, color: '#FFFFFF', width: 920, maxLines: 2, align: 'center' });
    ctx.restore();
  }
}

function chartPath(doc: FinancialScene): [number, number][] | null {
  if (!doc.series || (doc.chart_type !== 'line' && doc.chart_type !== 'area')) return null;
  const W = doc.width, H = doc.height;
  const p = Math.min(W, H) / 1080;
  const m = 0.075 * W, w = W - 2 * m, v = 0.29 * H, h = 0.48 * H;
  const hook = doc.kind === 'hook';
  const plot = hook ? [m + 90 * p, v + 210 * p, w - 110 * p, h - 280 * p] : [m + 80 * p, v + 120 * p, w - 100 * p, h - 200 * p];
  const scale = chartScale(doc, doc.series, false);
  const k = 1080 / W; // into design units
  return doc.series.points.map((pt, i) => [
    (plot[0]! + plot[2]! * scale.xs[i]!) * k,
    (plot[1]! + (plot[3]! * (scale.max - pt.value)) / (scale.max - scale.min)) * k,
  ]);
}

function along(path: [number, number][], q: number): [number, number] {
  const lengths = path.slice(1).map((p, i) => Math.hypot(p[0] - path[i]![0], p[1] - path[i]![1]));
  let left = lengths.reduce((a, b) => a + b, 0) * q;
  for (let i = 0; i < lengths.length; i++) {
    if (left <= lengths[i]! || i === lengths.length - 1) {
      const f = lengths[i]! > 0 ? Math.min(1, left / lengths[i]!) : 0;
      const a = path[i]!, b = path[i + 1]!;
      return [a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f];
    }
    left -= lengths[i]!;
  }
  return path[0]!;
}

export function drawKinetic(ctx: Ctx2D, doc: FinancialScene, frame: number, fps: number, media: MediaMap): void {
  const design = doc.motion_design as Design;
  const t = frame / fps;
  const F = design.start_frame + (frame * doc.fps) / fps;
  const theme = themeOf(doc);
  if (design.base === 'depth') {
    withDesignScale(ctx, doc.width, doc.height, () =>
      drawStudyPage(ctx, doc, design.layout ?? 'opening', t + (design.transition_in ? 1.5 : 0), media),
    );
  } else {
    drawBaseLayout(ctx, doc, t + 1.1, media, { exit: false });
  }
  withDesignScale(ctx, doc.width, doc.height, () => {
    // two quarter-circle ornaments, a quarter turn every 0.5 s
    const turn = Math.floor(t / 0.5) + S((t % 0.5) / 0.2);
    ctx.save();
    ctx.fillStyle = withAlpha(theme.accent, 0.85);
    for (const [x, y, k] of [[1010, 70, 0], [70, 1850, 2]] as const) {
      ctx.save();
      ctx.translate(x, y);
      ctx.rotate((Math.PI / 2) * (turn + k));
      ctx.beginPath();
      ctx.moveTo(0, 0);
      ctx.arc(0, 0, 44, 0, Math.PI / 2);
      ctx.closePath();
      ctx.fill();
      ctx.restore();
    }
    if (design.art === 'energy') {
      ctx.strokeStyle = withAlpha(theme.accent, 0.35);
      ctx.lineWidth = 6;
      for (let k = 0; k < 4; k++) {
        const s = ((t * 0.6 + k / 4) % 1) * 1400 - 200;
        ctx.beginPath();
        ctx.moveTo(s, 1920);
        ctx.lineTo(s + 320, 1600);
        ctx.stroke();
      }
    }
    ctx.restore();
    const inU = bridgePhase(design.transition_in, F);
    const outU = bridgePhase(design.transition_out, F);
    if (inU !== null) drawBridge(ctx, design.transition_in!, inU);
    else if (outU !== null) drawBridge(ctx, design.transition_out!, outU);
    else {
      // the travelling dot, from the incoming anchor to the outgoing one (along the chart when there is one)
      const start = design.transition_in?.to ?? HOME;
      const end = design.transition_out?.from ?? HOME;
      const from = design.transition_in ? design.start_frame + design.transition_in.duration_frames / 2 : design.start_frame;
      const to = design.transition_out ? design.start_frame + doc.duration_frames - design.transition_out.duration_frames / 2 : design.start_frame + doc.duration_frames;
      const q = S((F - from) / Math.max(1, to - from));
      const chart = design.base === 'finance' ? chartPath(doc) : null;
      const [x, y] = along([start, ...(chart ?? []), end], q);
      ctx.save();
      ctx.fillStyle = theme.accent;
      ctx.beginPath();
      ctx.arc(x, y, 16, 0, Math.PI * 2);
      ctx.fill();
      ctx.restore();
    }
  });
}
