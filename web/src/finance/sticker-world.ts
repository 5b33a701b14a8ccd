// The sticker world: finance pages laid out on a large sheet, joined by camera moves, with a paper guide.
import type { Ctx2D } from '@/scene-spec/canvas';
import { drawBaseLayout } from './base-layout';
import { S, drawText, fnv1a, font, formatNumber, roundRect, withAlpha, type MediaMap } from './draw';
import { drawStudyPage, withDesignScale } from './study';
import { THEMES, themeOf, type FinancialScene, type StickerWorld, type Theme, type WorldPage } from './types';

const PALETTES: Record<string, Theme> = {
  corporate_orange: { background: '#F6EFE6', ink: '#2A211C', accent: '#E8742A', secondary: '#8A5A3C', grid: '#E2D3C3', header: 'CORPORATE BRIEF' },
  dark_gold: THEMES.dark_gold,
  market_green_purple: { ...THEMES.market_green_purple, secondary: '#A98BE8' },
};

const GUIDES = ['dart', 'glider', 'folded'] as const;

export function guideIconOf(world: { guide_icon?: string } | undefined, doc: FinancialScene): string {
  const named = world?.guide_icon ?? doc.guide_icon;
  if (named) return named;
  return GUIDES[fnv1a(doc.seed || 'finance') % 3]!;
}

/** Quintic ease of a move's progress. */
const ease = (u: number) => u * u * u * (u * (6 * u - 15) + 10);

export function worldCamera(world: StickerWorld, r: number): [number, number] {
  const pages = world.scenes;
  let at: [number, number] = [pages[0]!.x, pages[0]!.y];
  for (const move of world.moves) {
    if (r < move.start_frame) break;
    const from = pages[move.from]!;
    const to = pages[move.to]!;
    if (r >= move.end_frame) {
      at = [to.x, to.y];
      continue;
    }
    const q = ease((r - move.start_frame) / Math.max(1, move.end_frame - move.start_frame));
    at = [from.x + (to.x - from.x) * q, from.y + (to.y - from.y) * q];
    break;
  }
  return at;
}

function pageTime(world: StickerWorld, i: number, r: number, fps: number): number {
  const page = world.scenes[i]!;
  const previous = i > 0 ? world.moves[i - 1] : undefined;
  const origin = previous ? previous.end_frame - 12 : page.start_frame;
  const span = page.spec.duration_frames / fps;
  return (r - origin) / fps / Math.max(0.6, Math.min(1, span / 5.5));
}

function drawGuide(ctx: Ctx2D, kind: string, x: number, y: number, angle: number, color: string): void {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(angle);
  ctx.fillStyle = '#FFFFFF';
  ctx.strokeStyle = color;
  ctx.lineWidth = 3;
  ctx.lineJoin = 'round';
  ctx.beginPath();
  if (kind === 'glider') {
    ctx.moveTo(34, 0);
    ctx.lineTo(-26, -30);
    ctx.lineTo(-14, 0);
    ctx.lineTo(-26, 30);
  } else if (kind === 'folded') {
    ctx.moveTo(34, 0);
    ctx.lineTo(-24, -22);
    ctx.lineTo(-30, 0);
    ctx.lineTo(-24, 22);
  } else {
    ctx.moveTo(36, 0);
    ctx.lineTo(-28, -18);
    ctx.lineTo(-16, 0);
    ctx.lineTo(-28, 18);
  }
  ctx.closePath();
  ctx.fill();
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(34, 0);
  ctx.lineTo(-16, 0);
  ctx.stroke();
  ctx.restore();
}

function drawMotif(ctx: Ctx2D, motif: string | undefined, theme: Theme, ox: number, oy: number): void {
  ctx.save();
  ctx.translate(ox, oy);
  ctx.strokeStyle = withAlpha(theme.grid, 0.9);
  ctx.fillStyle = withAlpha(theme.accent, 0.06);
  ctx.lineWidth = 2;
  if (motif === 'exchange_panels') {
    for (let k = 0; k < 4; k++) {
      roundRect(ctx, 40 + (k % 2) * 520, 1240 + Math.floor(k / 2) * 260, 480, 220, 18);
      ctx.fill();
      ctx.stroke();
    }
  } else if (motif === 'liquidity_lanes') {
    for (let k = 0; k < 6; k++) {
      ctx.beginPath();
      ctx.moveTo(0, 1300 + k * 90);
      ctx.bezierCurveTo(360, 1240 + k * 90, 720, 1360 + k * 90, 1080, 1300 + k * 90);
      ctx.stroke();
    }
  } else if (motif === 'index_grid') {
    for (let x = 0; x <= 1080; x += 90) {
      ctx.beginPath();
      ctx.moveTo(x, 1200);
      ctx.lineTo(x, 1920);
      ctx.stroke();
    }
    for (let y = 1200; y <= 1920; y += 90) {
      ctx.beginPath();
      ctx.moveTo(0, y);
      ctx.lineTo(1080, y);
      ctx.stroke();
    }
  }
  ctx.restore();
}

function drawMarketPage(ctx: Ctx2D, doc: FinancialScene, index: number, count: number, t: number, theme: Theme): void {
  const two = (n: number) => String(n).padStart(2, '0');
  const enter = (o: number) => S((t - o) / 0.5);
  ctx.save();
  ctx.globalAlpha *= enter(0);
  drawText(ctx, `${doc.brand?.name || 'MARKET CLOSE'}  /  ${two(index + 1)} · ${two(count)}`, 80, 90, { weight: 700, size: 24, color: theme.accent, width: 920, maxLines: 1, fit: true });
  drawText(ctx, doc.headline ?? '', 80, 170, { weight: 800, size: 74, color: theme.ink, width: 920, maxLines: 3 });
  doc.metrics.slice(0, 3).forEach((m, k) => {
    const x = 80 + k * 315;
    ctx.fillStyle = withAlpha(theme.ink, 0.06);
    roundRect(ctx, x, 470, 290, 200, 18);
    ctx.fill();
    drawText(ctx, m.label, x + 22, 494, { weight: 600, size: 24, color: theme.secondary, width: 246, maxLines: 2 });
    const c = S((t - 0.5 - 0.15 * k) / 1.1);
    drawText(ctx, formatNumber(m.value * c) + (m.unit === '%' ? '%' : m.unit ? ' ' + m.unit : ''), x + 22, 580, { weight: 800, size: 52, color: theme.accent, width: 246, maxLines: 1, fit: true });
  });
  const points = doc.series?.points ?? [];
  if (points.length && doc.chart_type !== 'none') {
    const max = Math.max(...points.map((p) => Math.abs(p.value)), 1e-9);
    points.slice(0, 8).forEach((p, k) => {
      const y = 760 + k * 95;
      const grow = S((t - 0.8 - 0.12 * k) / 1);
      drawText(ctx, p.label, 80, y, { weight: 600, size: 28, color: theme.ink, width: 360, maxLines: 1, fit: true });
      ctx.fillStyle = p.value < 0 ? '#F06C6C' : theme.accent;
      ctx.fillRect(460, y + 4, (460 * Math.abs(p.value) * grow) / max, 34);
      drawText(ctx, formatNumber(p.value), 930, y, { weight: 700, size: 26, color: theme.ink, width: 120, maxLines: 1, fit: true });
    });
  }
  drawText(ctx, doc.closing_note ?? doc.support ?? '', 80, 1560, { weight: 600, size: 36, color: theme.ink, width: 920, maxLines: 3 });
  drawText(ctx, doc.closing_question ?? '', 80, 1700, { weight: 800, size: 36, color: theme.accent, width: 920, maxLines: 2 });
  drawText(ctx, [doc.source, doc.as_of].filter(Boolean).join(' · '), 80, 1835, { size: 22, color: theme.secondary, width: 920, maxLines: 1, fit: true });
  ctx.restore();
}

export function drawStickerWorld(ctx: Ctx2D, doc: FinancialScene, frame: number, fps: number, media: MediaMap): void {
  const design = doc.motion_design as { base: 'depth' | 'finance'; start_frame: number; world: StickerWorld };
  const world = design.world;
  const r = design.start_frame + (frame * doc.fps) / fps;
  const theme0 = PALETTES[world.palette] ?? themeOf(doc);
  const theme = world.primary ? { ...theme0, accent: world.primary } : theme0;
  const [cx, cy] = worldCamera(world, r);
  ctx.fillStyle = theme.background;
  ctx.fillRect(0, 0, doc.width, doc.height);
  withDesignScale(ctx, doc.width, doc.height, () => {
    // the sheet's background moves with the camera (a little slower, for depth)
    const pattern = world.background_design?.pattern ?? 'perspective_grid';
    const alpha = world.background_design?.depth === 'subtle' ? 0.35 : 0.7;
    ctx.save();
    ctx.strokeStyle = withAlpha(theme.grid, alpha);
    ctx.lineWidth = 2;
    const step = pattern === 'market_grid' ? 60 : 120;
    const ox = -((cx * 0.6) % step);
    const oy = -((cy * 0.6) % step);
    for (let x = ox; x <= 1080; x += step) {
      ctx.beginPath();
      if (pattern === 'perspective_grid') {
        ctx.moveTo(540 + (x - 540) * 0.4, 0);
        ctx.lineTo(x, 1920);
      } else {
        ctx.moveTo(x, 0);
        ctx.lineTo(x, 1920);
      }
      ctx.stroke();
    }
    for (let y = oy; y <= 1920; y += step) {
      ctx.beginPath();
      ctx.moveTo(0, y);
      ctx.lineTo(1080, y);
      ctx.stroke();
    }
    if (pattern === 'layered_panels') {
      ctx.fillStyle = withAlpha(theme.accent, 0.05);
      for (let k = 0; k < 3; k++) ctx.fillRect(120 + k * 80 - (cx * 0.2 * (k + 1)) % 1080, 300 + k * 420, 700, 340);
    }
    ctx.restore();

    world.scenes.forEach((page: WorldPage, i) => {
      const dx = page.x - cx;
      const dy = page.y - cy;
      if (Math.abs(dx) >= 1080 || Math.abs(dy) >= 1920) return;
      ctx.save();
      ctx.translate(dx, dy);
      drawMotif(ctx, page.motif, theme, 0, 0);
      const t = pageTime(world, i, r, doc.fps);
      const prefix = `world/${i}/`;
      if (design.base === 'depth') drawStudyPage(ctx, page.spec, page.layout ?? 'opening', t, media, { clean: true, mediaPrefix: prefix });
      else if (world.palette === 'market_green_purple') drawMarketPage(ctx, page.spec, i, world.scenes.length, t, theme);
      else drawBaseLayout(ctx, page.spec, t, media, { background: false, logo: false, exit: false, mediaPrefix: prefix, theme });
      ctx.restore();
    });

    // a carried figure flies from the source page to the target page
    for (const move of world.moves) {
      if (!move.shared_metric_id || r < move.start_frame || r > move.end_frame + 60) continue;
      const metric = world.scenes[move.from]!.spec.metrics.find((m) => m.id === move.shared_metric_id);
      if (!metric) continue;
      const q = S((r - move.start_frame) / Math.max(1, move.end_frame + 60 - move.start_frame));
      const from = world.scenes[move.from]!;
      const to = world.scenes[move.to]!;
      const x = from.x + 100 + (to.x + 104 - from.x - 100) * q - cx;
      const y = from.y + 1520 + (to.y + 1094 - from.y - 1520) * q - cy;
      const label = '+' + formatNumber(metric.value) + (metric.unit === '%' ? '%' : '');
      ctx.save();
      ctx.font = font(900, 64);
      const chip = ctx.measureText(label).width + 40;
      ctx.fillStyle = theme.accent;
      roundRect(ctx, x - 14, y - 10, chip, 96, 16);
      ctx.fill();
      drawText(ctx, label, x + 6, y + 6, { weight: 900, size: 64, color: theme.background, width: chip, maxLines: 1 });
      ctx.restore();
    }

    // the guide flies from focus to focus, and along a bent curve between pages
    const t = r / doc.fps;
    if (t >= 1.5) {
      ctx.save();
      ctx.globalAlpha = S((t - 1.5) / 0.5);
      const kind = guideIconOf(world, doc);
      const active = world.moves.find((m) => r >= m.start_frame && r < m.end_frame);
      if (active) {
        const from = world.scenes[active.from]!;
        const to = world.scenes[active.to]!;
        const u = (r - active.start_frame) / Math.max(1, active.end_frame - active.start_frame);
        const a: [number, number] = [from.x + 90 - cx, from.y + 555 - cy];
        const b: [number, number] = [to.x + 90 - cx, to.y + 555 - cy];
        const bend = 55 + (fnv1a(String(active.from)) % 56);
        const len = Math.hypot(b[0] - a[0], b[1] - a[1]) || 1;
        const c: [number, number] = [(a[0] + b[0]) / 2 - ((b[1] - a[1]) / len) * bend, (a[1] + b[1]) / 2 + ((b[0] - a[0]) / len) * bend];
        const at = (s: number): [number, number] => [
          (1 - s) * (1 - s) * a[0] + 2 * (1 - s) * s * c[0] + s * s * b[0],
          (1 - s) * (1 - s) * a[1] + 2 * (1 - s) * s * c[1] + s * s * b[1],
        ];
        ctx.setLineDash([12, 10]);
        ctx.strokeStyle = withAlpha(theme.ink, 0.5);
        ctx.lineWidth = 3;
        ctx.beginPath();
        for (let s = 0; s <= u; s += 0.02) {
          const [x, y] = at(s);
          if (s === 0) ctx.moveTo(x, y);
          else ctx.lineTo(x, y);
        }
        ctx.stroke();
        ctx.setLineDash([]);
        const [x, y] = at(u);
        const [nx, ny] = at(Math.min(1, u + 0.01));
        drawGuide(ctx, kind, x, y, Math.atan2(ny - y, nx - x), theme.accent);
      } else {
        const i = world.scenes.findIndex((p, k) => r < p.start_frame + p.spec.duration_frames || k === world.scenes.length - 1);
        const page = world.scenes[Math.max(0, i)]!;
        const focuses = page.focuses?.length ? page.focuses : null;
        let point: [number, number] = [90, 555];
        if (focuses) {
          const local = (r - page.start_frame) / Math.max(1, page.spec.duration_frames);
          const f = Math.min(focuses.length - 1, Math.floor(Math.max(0, local) * focuses.length));
          const box = focuses[f]!;
          point = [box[0] + box[2] / 2, box[1] - 30];
        }
        drawGuide(ctx, kind, page.x + point[0] - cx, page.y + point[1] - cy + 6 * Math.sin(t * 3), -0.15, theme.accent);
      }
      ctx.restore();
    }
  });
}
