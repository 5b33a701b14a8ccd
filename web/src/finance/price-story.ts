// The price story: a dark page where each beat moves the camera over a price chart and tells one change.
import type { Ctx2D } from '@/scene-spec/canvas';
import { S, drawText, font, formatNumber, withAlpha } from './draw';
import { withDesignScale } from './study';
import { themeOf, type FinancialScene, type PriceBeat, type PriceEntity, type PriceStory } from './types';

type Rect = [number, number, number, number];

// Line art of the event icons in a 0..1 box, as polylines.
const ICON_ART: Record<string, [number, number][][]> = {
  pipeline: [[[0, 0.55], [0.35, 0.55], [0.35, 0.35], [0.65, 0.35], [0.65, 0.55], [1, 0.55]], [[0, 0.75], [1, 0.75]], [[0.2, 0.55], [0.2, 0.75]], [[0.8, 0.55], [0.8, 0.75]]],
  supply: [[[0.1, 0.8], [0.1, 0.4], [0.5, 0.15], [0.9, 0.4], [0.9, 0.8], [0.1, 0.8]], [[0.4, 0.8], [0.4, 0.55], [0.6, 0.55], [0.6, 0.8]]],
  inventory: [[[0.1, 0.9], [0.1, 0.1], [0.9, 0.1], [0.9, 0.9], [0.1, 0.9]], [[0.1, 0.37], [0.9, 0.37]], [[0.1, 0.63], [0.9, 0.63]], [[0.5, 0.1], [0.5, 0.9]]],
  valve: [[[0, 0.6], [0.35, 0.6], [0.5, 0.45], [0.65, 0.6], [1, 0.6]], [[0.5, 0.45], [0.5, 0.15]], [[0.3, 0.15], [0.7, 0.15]], [[0.35, 0.75], [0.5, 0.6], [0.65, 0.75], [0.35, 0.75]]],
  shipping: [[[0.05, 0.6], [0.95, 0.6], [0.8, 0.85], [0.2, 0.85], [0.05, 0.6]], [[0.25, 0.6], [0.25, 0.35], [0.55, 0.35], [0.55, 0.6]], [[0.6, 0.6], [0.6, 0.45], [0.8, 0.45], [0.8, 0.6]], [[0, 0.95], [1, 0.95]]],
  balance: [[[0.5, 0.1], [0.5, 0.9]], [[0.3, 0.9], [0.7, 0.9]], [[0.1, 0.25], [0.9, 0.25]], [[0.1, 0.25], [0, 0.55], [0.2, 0.55], [0.1, 0.25]], [[0.9, 0.25], [0.8, 0.55], [1, 0.55], [0.9, 0.25]]],
};

function drawArt(ctx: Ctx2D, icon: string, box: Rect, q: number, color: string): void {
  const lines = ICON_ART[icon];
  if (!lines) return;
  const [x, y, w, h] = box;
  const segs = lines.map((line) => line.map(([u, v]) => [x + u * w, y + v * h] as [number, number]));
  const lengths = segs.map((l) => l.slice(1).reduce((s, p, i) => s + Math.hypot(p[0] - l[i]![0], p[1] - l[i]![1]), 0));
  let budget = lengths.reduce((a, b) => a + b, 0) * q;
  ctx.save();
  ctx.strokeStyle = color;
  ctx.lineWidth = 7;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  segs.forEach((line) => {
    if (budget <= 0) return;
    ctx.beginPath();
    ctx.moveTo(line[0]![0], line[0]![1]);
    for (let i = 1; i < line.length && budget > 0; i++) {
      const [ax, ay] = line[i - 1]!;
      const [bx, by] = line[i]!;
      const len = Math.hypot(bx - ax, by - ay);
      const f = Math.min(1, budget / len);
      ctx.lineTo(ax + (bx - ax) * f, ay + (by - ay) * f);
      budget -= len;
    }
    ctx.stroke();
  });
  ctx.restore();
}

const lerp = (a: number, b: number, q: number) => a + (b - a) * q;

function entityState(e: PriceEntity, r: number): { opacity: number; reveal: number } {
  const enter = S((r - e.enter_frame) / Math.max(1, e.hold_frame - e.enter_frame));
  const out = 1 - S((r - e.exit_frame) / Math.max(1, e.exit_end_frame - e.exit_frame));
  const opacity = lerp(e.opacity_from, e.opacity_to, enter) * (r >= e.exit_frame ? out : 1);
  return { opacity, reveal: lerp(e.reveal_from ?? 0, e.reveal_to ?? 1, enter) };
}

/** The beat index for story frame r: the first whose end exceeds r, else the last. */
export function currentBeat(story: PriceStory, r: number): number {
  const i = story.beats.findIndex((b) => b.end_frame > r);
  return i < 0 ? story.beats.length - 1 : i;
}

function xWindow(story: PriceStory, beat: PriceBeat, beatIndex: number, r: number): [number, number] {
  const cam = story.state_timeline?.camera[beatIndex];
  const xs = story.observations.map((o) => o.x);
  if (cam) {
    const q = S((r - cam.enter_frame) / Math.max(1, cam.hold_frame - cam.enter_frame));
    return [lerp(cam.from_window[0], cam.to_window[0], q), lerp(cam.from_window[1], cam.to_window[1], q)];
  }
  if (beat.recipe === 'overview_return' || beat.recipe === 'price_to_chart') return [xs[0]!, xs[xs.length - 1]!];
  const a = xs[beat.from_index]!;
  const b = xs[beat.to_index]!;
  const mid = (a + b) / 2;
  const half = Math.max(11, Math.abs(b - a) / 2 + 4);
  return [mid - half, mid + half];
}

function plotRect(story: PriceStory, beat: PriceBeat, beatIndex: number, r: number): Rect {
  const cam = story.state_timeline?.camera[beatIndex];
  if (cam) {
    const q = S((r - cam.enter_frame) / Math.max(1, cam.hold_frame - cam.enter_frame));
    return cam.from_plot.map((v, i) => lerp(v, cam.to_plot[i]!, q)) as Rect;
  }
  return beat.recipe === 'overview_return' ? [105, 850, 870, 600] : [105, 1050, 870, 520];
}

export function drawPriceStory(ctx: Ctx2D, doc: FinancialScene, frame: number, fps: number): void {
  const design = doc.motion_design as { start_frame: number; story: PriceStory };
  const story = design.story;
  const r = Math.min(story.total_frames, Math.max(0, design.start_frame + (frame * story.fps) / fps));
  const beatIndex = currentBeat(story, r);
  const beat = story.beats[beatIndex]!;
  const theme = themeOf(doc);
  const primary = story.palette_policy === 'brand' ? story.primary : theme.accent;
  const ink = '#F3F1EA';
  const soft = '#9DA39A';
  const sec = (r - beat.start_frame) / story.fps;
  ctx.fillStyle = '#07090A';
  ctx.fillRect(0, 0, doc.width, doc.height);
  withDesignScale(ctx, doc.width, doc.height, () => {
    // background: a slow glow and a grid
    const gx = 540 + 260 * Math.sin(r / story.fps / 3);
    const glow = ctx.createRadialGradient(gx, 700, 0, gx, 700, 900);
    glow.addColorStop(0, withAlpha(primary, 0.2));
    glow.addColorStop(1, withAlpha(primary, 0));
    ctx.fillStyle = glow;
    ctx.fillRect(0, 0, 1080, 1920);
    const subtle = story.background_design?.depth === 'subtle';
    ctx.strokeStyle = withAlpha('#FFFFFF', subtle ? 0.03 : 0.06);
    ctx.lineWidth = 1;
    const shift = (r * 0.6) % 72;
    for (let x = -shift; x <= 1080; x += 72) {
      ctx.beginPath();
      ctx.moveTo(x, 0);
      ctx.lineTo(x, 1920);
      ctx.stroke();
    }
    for (let y = 0; y <= 1920; y += 72) {
      ctx.beginPath();
      ctx.moveTo(0, y);
      ctx.lineTo(1080, y);
      ctx.stroke();
    }

    // header and chapter counter
    const chapters = story.chapters ?? [];
    const chapterCount = Math.max(1, chapters.length);
    const chapter = Math.min(chapterCount - 1, Math.max(0, beat.chapter ?? 0));
    drawText(ctx, `${doc.brand?.name || 'FENNICK'}  /  PRICE MOTION`, 80, 90, { weight: 700, size: 24, color: primary, width: 700, maxLines: 1, fit: true });
    const two = (n: number) => String(n).padStart(2, '0');
    drawText(ctx, `${two(chapter + 1)} / ${two(chapterCount)}`, 700, 90, { weight: 700, size: 24, color: soft, width: 300, maxLines: 1, align: 'right' });

    // keyword: the new one rises in while the previous one leaves upwards
    const keywordOf = (b: PriceBeat) => (b.recipe === 'keyword_replace' ? chapters[b.chapter ?? 0]?.headline || b.keyword : b.keyword);
    const inQ = S(sec / 0.65);
    const previous = story.beats[beatIndex - 1];
    if (previous && sec < 0.55) {
      const outQ = S(sec / 0.55);
      ctx.save();
      ctx.globalAlpha = 1 - outQ;
      drawText(ctx, keywordOf(previous), 80, 205 - 80 * outQ, { weight: 900, size: 70, color: ink, width: 920, maxLines: 2 });
      ctx.restore();
    }
    ctx.save();
    ctx.globalAlpha = inQ;
    drawText(ctx, keywordOf(beat), 80, 205 + 60 * (1 - inQ), { weight: 900, size: 70, color: ink, width: 920, maxLines: 2 });
    ctx.restore();

    // the chart
    const plot = plotRect(story, beat, beatIndex, r);
    const [x0, x1] = xWindow(story, beat, beatIndex, r);
    const values = story.observations.map((o) => o.value);
    const lo = Math.floor((Math.min(...values) - 5) / 10) * 10;
    const hi = Math.ceil((Math.max(...values) + 5) / 10) * 10;
    const px = (x: number) => plot[0] + (plot[2] * (x - x0)) / Math.max(1e-9, x1 - x0);
    const py = (v: number) => plot[1] + (plot[3] * (hi - v)) / Math.max(1e-9, hi - lo);
    const visible = new Map<string, { opacity: number; reveal: number }>();
    const entities = story.state_timeline?.entities;
    if (entities) {
      for (const e of entities) {
        if (e.beat_index !== beatIndex || r < e.enter_frame || r > e.exit_end_frame) continue;
        visible.set(`${e.kind}:${e.observation_index ?? ''}`, entityState(e, r));
      }
    }
    const stateOf = (kind: string, i: number) => (entities ? visible.get(`${kind}:${i}`) : { opacity: 1, reveal: 1 });
    ctx.save();
    ctx.beginPath();
    ctx.rect(plot[0] - 30, plot[1] - 90, plot[2] + 60, plot[3] + 170);
    ctx.clip();
    ctx.setLineDash([10, 8]);
    ctx.lineWidth = 5;
    ctx.strokeStyle = primary;
    story.observations.forEach((o, i) => {
      if (i === 0) return;
      const s = stateOf('segment', i);
      if (!s || s.opacity <= 0) return;
      const a = story.observations[i - 1]!;
      ctx.globalAlpha = s.opacity;
      ctx.beginPath();
      ctx.moveTo(px(a.x), py(a.value));
      ctx.lineTo(lerp(px(a.x), px(o.x), s.reveal), lerp(py(a.value), py(o.value), s.reveal));
      ctx.stroke();
    });
    ctx.setLineDash([]);
    story.observations.forEach((o, i) => {
      const s = stateOf('label', i) ?? (entities ? undefined : { opacity: 1, reveal: 1 });
      ctx.globalAlpha = s ? s.opacity : 0.35;
      ctx.fillStyle = primary;
      ctx.beginPath();
      ctx.arc(px(o.x), py(o.value), 9, 0, Math.PI * 2);
      ctx.fill();
      if (!s) return;
      ctx.fillStyle = ink;
      ctx.font = font(700, 28);
      ctx.textAlign = 'center';
      ctx.textBaseline = 'bottom';
      ctx.fillText(formatNumber(o.value), px(o.x), py(o.value) - 18);
      ctx.fillStyle = soft;
      ctx.font = font(500, 22);
      ctx.textBaseline = 'top';
      ctx.fillText(o.label.replace(/Ngày/g, '').trim(), px(o.x), plot[1] + plot[3] + 24);
    });
    ctx.restore();
    drawText(ctx, 'CÁC MỐC ĐƯỢC CUNG CẤP', plot[0], plot[1] + plot[3] + 80, { weight: 700, size: 20, color: soft, width: 600, maxLines: 1 });

    // the beat's own telling
    const beatSec = (beat.end_frame - beat.start_frame) / story.fps;
    if (beat.recipe === 'event_line_art' || beat.recipe === 'keyword_replace') {
      if (beat.recipe === 'keyword_replace' || beat.icon === 'none') {
        ctx.save();
        ctx.globalAlpha = S((sec - 0.3) / 0.6);
        drawText(ctx, beat.keyword, 80, 470, { weight: 900, size: 130, color: primary, width: 920, maxLines: 2, fit: false });
        ctx.restore();
      } else {
        const rect = (story.state_timeline?.layouts[beatIndex]?.schematic?.rect as Rect | undefined) ?? [330, 430, 420, 420];
        drawArt(ctx, beat.icon, rect, S((sec - 0.2) / 1.6), primary);
      }
      drawText(ctx, beat.detail, 80, 900, { weight: 500, size: 34, color: ink, width: 920, maxLines: 3, lineReveal: () => S((sec - 0.5) / 0.5) });
    } else if (beat.recipe === 'overview_return') {
      drawText(ctx, beat.detail || 'Các mốc giá trong kỳ', 80, 420, { weight: 500, size: 34, color: soft, width: 920, maxLines: 2 });
      const obs = story.observations;
      const highest = obs.reduce((a, b) => (b.value > a.value ? b : a));
      [obs[0]!, highest, obs[obs.length - 1]!].forEach((o, k) => {
        ctx.save();
        ctx.globalAlpha = S((sec - 0.3 - 0.2 * k) / 0.6);
        drawText(ctx, ['Đầu kỳ', 'Cao nhất', 'Cuối kỳ'][k]!, 80 + 320 * k, 540, { weight: 600, size: 26, color: soft, width: 300, maxLines: 1 });
        drawText(ctx, formatNumber(o.value), 80 + 320 * k, 580, { weight: 900, size: 84, color: k === 1 ? primary : ink, width: 300, maxLines: 1, fit: true });
        ctx.restore();
      });
    } else {
      const from = story.observations[beat.from_index]!;
      const to = story.observations[beat.to_index]!;
      const roll = S((r - beat.start_frame) / Math.max(1, beat.value_frame - beat.start_frame));
      const value = lerp(from.value, to.value, roll);
      const shrinkStart = Math.max(1.6, beatSec - 1.3);
      const q = S((sec - shrinkStart) / 1.1);
      const tx = lerp(80, px(to.x) - 60, q);
      const ty = lerp(520, py(to.value) - 90, q);
      drawText(ctx, formatNumber(Math.round(value * 100) / 100) + (to.unit ? ' ' + to.unit : ''), tx, ty, {
        weight: 900, size: lerp(180, 36, q), color: primary, width: lerp(920, 300, q), maxLines: 1, fit: true,
      });
      drawText(ctx, beat.detail, 80, 760, { weight: 500, size: 32, color: ink, width: 920, maxLines: 2, lineReveal: () => S((sec - 0.4) / 0.5) * (1 - q) });
    }

    // chapter progress and footer
    const barW = (920 - 12 * (chapterCount - 1)) / chapterCount;
    for (let c = 0; c < chapterCount; c++) {
      const ch = chapters[c];
      const start = ch?.start_frame ?? (story.total_frames * c) / chapterCount;
      const end = ch?.end_frame ?? (story.total_frames * (c + 1)) / chapterCount;
      const fill = Math.min(1, Math.max(0, (r - start) / Math.max(1, end - start)));
      const bx = 80 + c * (barW + 12);
      ctx.fillStyle = withAlpha('#FFFFFF', 0.14);
      ctx.fillRect(bx, 1770, barW, 6);
      ctx.fillStyle = primary;
      ctx.fillRect(bx, 1770, barW * fill, 6);
    }
    drawText(ctx, 'Theo nội dung cung cấp', 80, 1810, { weight: 500, size: 22, color: soft, width: 920, maxLines: 1 });
  });
}
