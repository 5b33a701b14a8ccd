// The base finance page: header, headline, chart or photos, figures, support text and footer.
import type { Ctx2D } from '@/scene-spec/canvas';
import { chartScale, valueRange } from './chart';
import {
  S,
  drawContained,
  drawText,
  elementStart,
  font,
  formatNumber,
  metricLabelText,
  metricValueText,
  withAlpha,
  type MediaMap,
} from './draw';
import { THEMES, themeOf, type FinancialScene, type Theme, type ThemeName } from './types';

export interface BaseOptions {
  background?: boolean;
  logo?: boolean;
  exit?: boolean;
  /** Prefix of this page's media ids in the map ("" or "world/2/"). */
  mediaPrefix?: string;
  theme?: Theme;
}

const DONUT_COLORS = (t: Theme) => [t.accent, t.secondary, t.ink, '#8B8E81', '#9B634D', '#A0A95F', '#765A82', '#BAA67E'];

export function pageDelay(doc: FinancialScene): number {
  return (doc.index ?? 1) > 1 ? 0.12 : 0;
}

export function drawBaseLayout(ctx: Ctx2D, doc: FinancialScene, t: number, media: MediaMap, options: BaseOptions = {}): void {
  const W = doc.width;
  const H = doc.height;
  const p = Math.min(W, H) / 1080;
  const portrait = H > W;
  const D = doc.duration_frames / doc.fps;
  const m = 0.075 * W;
  const w = W - 2 * m;
  const v = 0.29 * H;
  const h = 0.48 * H;
  const theme = options.theme ?? themeOf(doc);
  const prefix = options.mediaPrefix ?? '';
  const motion = doc.element_motion === 'editorial-elements-v1';
  const delay = pageDelay(doc);

  if (options.background !== false) {
    ctx.fillStyle = theme.background;
    ctx.fillRect(0, 0, W, H);
  }
  if (t < delay) return;
  const local = t - delay;
  ctx.save();
  if (options.exit !== false && doc.exit_direction !== 'none') {
    const j = Math.min(1.45, Math.max(0.3, 0.23 * D));
    const e = S((t - (D - j - 0.2)) / j);
    const shift = (W + m) * e;
    ctx.translate(-shift, doc.exit_direction === 'diagonal' ? -shift : 0);
  }
  ctx.globalAlpha *= S(local / 0.5);
  const lines = (y: number) => (motion ? (i: number) => S((local - elementStart(y, H) - 0.12 * i) / 0.5) : undefined);

  // header
  const logo = options.logo !== false ? media.get(prefix + 'brand/logo') : undefined;
  const brandName = doc.brand?.name || 'FENNICK';
  const label = THEMES[doc.theme as ThemeName]?.header ?? 'FINANCIAL EDITORIAL';
  const hx = m + (logo ? 74 : 0);
  drawText(ctx, `${brandName}  /  ${label}`, hx, 0.045 * H, {
    weight: 700, size: 22 * p, color: theme.accent, width: W - hx - m, maxLines: 1, fit: true, lineReveal: lines(0.045 * H),
  });
  drawText(ctx, doc.headline ?? '', m, 0.105 * H, {
    weight: 800, size: (portrait ? 78 : 60) * p, color: theme.ink, width: w, maxLines: portrait ? 3 : 2, lineReveal: lines(0.105 * H),
  });
  ctx.fillStyle = theme.accent;
  ctx.fillRect(m, 0.255 * H, 0.16 * W, 3 * p);

  const series = doc.series;
  const hasChart = !!series && doc.chart_type !== 'none';
  const photos = doc.assets.slice(0, 2);
  const hasPhotos = !hasChart && photos.length > 0;
  if (hasChart) {
    const i = S((local - 0.45) / Math.min(2.4, Math.max(0.6, 0.3 * D)));
    const hook = doc.kind === 'hook' && (doc.chart_type === 'line' || doc.chart_type === 'area');
    drawText(ctx, series.label ?? '', m, v, { size: 28 * p, color: theme.ink, width: w, maxLines: 1, fit: true, lineReveal: lines(v) });
    const sub = [series.unit, series.status && series.status !== 'actual' ? String(series.status).toUpperCase() : '']
      .filter(Boolean)
      .join(' · ');
    let plot: [number, number, number, number] = [m + 80 * p, v + 120 * p, w - 100 * p, h - 200 * p];
    if (hook) {
      const last = series.points[series.points.length - 1]!;
      drawText(ctx, formatNumber(last.value) + (series.unit === '%' ? '%' : ''), m, v + 55 * p, {
        weight: 800, size: 106 * p, color: theme.accent, width: w, maxLines: 1, fit: true,
      });
      plot = [m + 90 * p, v + 210 * p, w - 110 * p, h - 280 * p];
    } else {
      drawText(ctx, sub, m, v + 35 * p, { size: 21 * p, color: theme.secondary, width: w, maxLines: 1 });
    }
    if (doc.chart_type === 'line' || doc.chart_type === 'area') drawLineChart(ctx, doc, theme, plot, i, p);
    else if (doc.chart_type === 'bar') drawBars(ctx, doc, theme, plot, i, p, motion ? local : null);
    else drawDonut(ctx, doc, theme, plot, i, p);
  } else if (hasPhotos) {
    photos.forEach((asset, k) => {
      const picture = media.get(prefix + asset.id);
      if (!picture) throw new Error('Finance image not decoded: ' + asset.id);
      const box: [number, number, number, number] =
        k === 0 ? [m, v, photos.length > 1 ? 0.75 * w : w, h] : [0.59 * W, v + 0.5 * h, 0.33 * W, 0.5 * h];
      const r = S((local - 0.25 - 0.2 * k) / 0.6);
      if (r <= 0) return;
      ctx.save();
      if (motion) {
        ctx.beginPath();
        ctx.rect(box[0], box[1], box[2] * r, box[3]);
        ctx.clip();
      } else ctx.globalAlpha *= r;
      drawContained(ctx, picture, ...box);
      ctx.restore();
    });
  }

  const metrics = doc.metrics.slice(0, 3);
  metrics.forEach((metric, k) => {
    const c = S((local - (motion ? 1.2 : 0.3) - 0.15 * k) / 1.1);
    const shown = metricValueText(metric, metric.value * c);
    if (hasChart || hasPhotos) {
      const y = 0.8 * H + 58 * p * k;
      if (y > 0.91 * H) return;
      drawText(ctx, metricLabelText(metric), m, y, { size: 28 * p, color: theme.secondary, width: 0.59 * W - m - 16 * p, maxLines: 1, fit: true });
      drawText(ctx, shown, 0.59 * W, y - 4 * p, { weight: 800, size: 36 * p, color: theme.accent, width: W - 0.59 * W - m, maxLines: 1, fit: true });
    } else {
      const y = v + 0.12 * h + (metrics.length === 1 ? 250 : 215) * p * k;
      if (y > 0.91 * H) return;
      const size = (metrics.length === 1 ? 200 : 110) * p;
      drawText(ctx, metricLabelText(metric), m, y, { size: 38 * p, color: theme.secondary, width: w, maxLines: 1, fit: true });
      drawText(ctx, shown, m, y + 50 * p, { weight: 800, size, color: theme.accent, width: w, maxLines: 1, fit: true });
      ctx.fillStyle = theme.accent;
      ctx.fillRect(m, y + 50 * p + 1.12 * size, 0.3 * w * c, 4 * p);
    }
  });

  const figures = metrics.length > 0;
  const support = doc.support ?? '';
  if (figures && !hasChart && !hasPhotos) {
    drawText(ctx, support, m, 0.78 * H, { size: 40 * p, color: theme.ink, width: w, maxLines: 3, lineReveal: lines(0.78 * H) });
  } else if ((hasChart || hasPhotos) && !figures) {
    drawText(ctx, support, m, 0.81 * H, { size: 30 * p, color: theme.ink, width: w, maxLines: 2, lineReveal: lines(0.81 * H) });
  } else if (!hasChart && !hasPhotos && !figures) {
    drawText(ctx, support, m, v + 0.15 * h, {
      weight: 700, size: (portrait ? 57 : 45) * p, color: theme.ink, width: w, maxLines: 5, lineReveal: lines(v + 0.15 * h),
    });
  }

  const footer = [doc.source, doc.as_of].filter((s) => typeof s === 'string' && s !== '').join(' · ');
  drawText(ctx, footer, m, 0.955 * H, { size: 24 * p, color: theme.secondary, width: w, maxLines: 1, fit: true, lineReveal: lines(0.955 * H) });
  if (logo) drawContained(ctx, logo, 80, 64, 56, 56);
  ctx.restore();
}

function drawLineChart(ctx: Ctx2D, doc: FinancialScene, theme: Theme, plot: [number, number, number, number], i: number, p: number) {
  const series = doc.series!;
  const [x, y, w, h] = plot;
  const scale = chartScale(doc, series, false);
  const px = (k: number) => x + w * scale.xs[k]!;
  const py = (value: number) => y + (h * (scale.max - value)) / (scale.max - scale.min);
  ctx.save();
  ctx.strokeStyle = theme.grid;
  ctx.lineWidth = Math.max(1, 1.5 * p);
  for (let g = 0; g < 5; g++) {
    const value = scale.max - ((scale.max - scale.min) * g) / 4;
    const gy = py(value);
    ctx.beginPath();
    ctx.moveTo(x, gy);
    ctx.lineTo(x + w, gy);
    ctx.stroke();
    ctx.fillStyle = theme.secondary;
    ctx.font = font(400, 28 * p);
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    ctx.fillText(formatNumber(Math.round(value * 100) / 100), x - 12 * p, gy);
  }
  const points = series.points;
  const edge = x + w * i;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x - 10 * p, y - 40 * p, edge - x + 10 * p, h + 80 * p);
  ctx.clip();
  if (doc.chart_type === 'area') {
    const fill = ctx.createLinearGradient(0, y, 0, y + h);
    fill.addColorStop(0, withAlpha(theme.accent, 0x66 / 255));
    fill.addColorStop(1, withAlpha(theme.accent, 0));
    ctx.beginPath();
    ctx.moveTo(px(0), y + h);
    points.forEach((pt, k) => ctx.lineTo(px(k), py(pt.value)));
    ctx.lineTo(px(points.length - 1), y + h);
    ctx.closePath();
    ctx.fillStyle = fill;
    ctx.fill();
  }
  ctx.beginPath();
  points.forEach((pt, k) => (k === 0 ? ctx.moveTo(px(k), py(pt.value)) : ctx.lineTo(px(k), py(pt.value))));
  ctx.strokeStyle = theme.accent;
  ctx.lineWidth = 6 * p;
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
  ctx.stroke();
  ctx.restore();
  let last = -1;
  for (let k = 0; k < points.length; k++) if (px(k) <= edge + 0.5) last = k;
  if (last >= 0 && i > 0) {
    const lx = px(last);
    const ly = py(points[last]!.value);
    ctx.fillStyle = theme.accent;
    ctx.beginPath();
    ctx.arc(lx, ly, 9 * p, 0, Math.PI * 2);
    ctx.fill();
    ctx.font = font(800, 42 * p);
    ctx.textBaseline = 'bottom';
    ctx.textAlign = lx > x + w * 0.75 ? 'right' : 'left';
    ctx.fillText(formatNumber(points[last]!.value), lx, ly - 16 * p);
  }
  ctx.fillStyle = theme.secondary;
  ctx.font = font(400, 26 * p);
  ctx.textBaseline = 'top';
  // first, middle and last labels; the middle one only where it does not run into the others
  const ends = [0, points.length - 1];
  const middle = Math.floor((points.length - 1) / 2);
  const room = 160 * p;
  const marks = [...new Set(ends.every((k) => Math.abs(px(k) - px(middle)) > room) ? [0, middle, points.length - 1] : ends)];
  marks.forEach((k, n) => {
    ctx.textAlign = n === 0 ? 'left' : n === marks.length - 1 ? 'right' : 'center';
    ctx.fillText(points[k]!.label, px(k), y + h + 18 * p);
  });
  ctx.restore();
}

function drawBars(ctx: Ctx2D, doc: FinancialScene, theme: Theme, plot: [number, number, number, number], i: number, p: number, local: number | null) {
  const points = doc.series!.points;
  const [x, y, w, h] = plot;
  const { min, max } = valueRange(points.map((pt) => pt.value), true);
  const vx = (value: number) => x + (w * (value - min)) / (max - min);
  const zero = vx(0);
  const row = h / points.length;
  ctx.save();
  points.forEach((pt, k) => {
    const ry = y + row * k;
    const grow = local === null ? i : S((local - 0.8 - 0.22 * k) / 1.15);
    const end = zero + (vx(pt.value) - zero) * grow;
    ctx.fillStyle = pt.value < 0 ? '#F06C6C' : theme.accent;
    ctx.fillRect(Math.min(zero, end), ry + 0.38 * row, Math.abs(end - zero), 0.36 * row);
    drawText(ctx, pt.label, x, ry, { size: 36 * p, color: theme.ink, width: 0.6 * w, maxLines: 1, fit: true });
    drawText(ctx, formatNumber(pt.value * grow), x + 0.64 * w, ry - 2 * p, { weight: 800, size: 40 * p, color: theme.accent, width: 0.36 * w, maxLines: 1, fit: true });
  });
  ctx.strokeStyle = theme.grid;
  ctx.lineWidth = 2 * p;
  ctx.beginPath();
  ctx.moveTo(zero, y);
  ctx.lineTo(zero, y + h);
  ctx.stroke();
  ctx.fillStyle = theme.secondary;
  ctx.font = font(400, 24 * p);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  ctx.fillText('0', zero, y + h + 8 * p);
  ctx.restore();
}

/** Shares of a composition in percent. */
export function donutShares(values: number[]): number[] {
  const sum = values.reduce((a, b) => a + b, 0);
  return values.map((v) => (sum > 0 ? (100 * v) / sum : 0));
}

function drawDonut(ctx: Ctx2D, doc: FinancialScene, theme: Theme, plot: [number, number, number, number], i: number, p: number) {
  const points = doc.series!.points;
  const [x, y, w, h] = plot;
  const a = Math.min(0.27 * w, 0.35 * h);
  const cx = x + Math.max(a, 0.3 * w);
  const cy = y + 0.48 * h;
  const shares = donutShares(points.map((pt) => pt.value));
  const colors = DONUT_COLORS(theme);
  ctx.save();
  ctx.lineWidth = 0.3 * a;
  let angle = -Math.PI / 2;
  shares.forEach((share, k) => {
    const sweep = (share / 100) * Math.PI * 2;
    if (sweep > 0 && i > 0) {
      ctx.strokeStyle = colors[k % colors.length]!;
      ctx.beginPath();
      ctx.arc(cx, cy, a - 0.15 * a, angle, angle + sweep * i);
      ctx.stroke();
    }
    angle += sweep;
  });
  ctx.fillStyle = theme.ink;
  ctx.font = font(800, 0.3 * a);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText('100%', cx, cy);
  const lx = cx + a + 40 * p;
  shares.forEach((share, k) => {
    const ly = y + 0.48 * h - ((shares.length - 1) * 64 * p) / 2 + 64 * p * k;
    ctx.fillStyle = colors[k % colors.length]!;
    ctx.fillRect(lx, ly - 10 * p, 20 * p, 20 * p);
    drawText(ctx, `${points[k]!.label} · ${formatNumber(Math.round(share * 10) / 10)}%`, lx + 32 * p, ly - 16 * p, {
      size: 30 * p, color: theme.ink, width: x + w - lx - 32 * p, maxLines: 1, fit: true,
    });
  });
  ctx.restore();
}
