// The study prototype: a 9:16 page in six fixed layouts on a 1080 x 1920 design.
import type { Ctx2D } from '@/scene-spec/canvas';
import {
  S,
  drawCover,
  drawText,
  font,
  formatNumber,
  metricLabelText,
  metricValueText,
  roundRect,
  withAlpha,
  type MediaMap,
} from './draw';
import type { FinancialScene, FinanceMetric, StudyLayout } from './types';

export const STUDY_WAYPOINTS: Record<StudyLayout, [number, number][]> = {
  opening: [[900, 1450], [760, 1620]],
  growth: [[900, 1070], [900, 1280], [900, 1510]],
  margin: [[540, 745], [875, 1060], [650, 1400]],
  compare: [[400, 945], [800, 735]],
  segments: [[380, 695], [780, 695], [890, 1625], [890, 1750]],
  outlook: [[900, 1010], [910, 1300], [910, 1570]],
};

const DARK = new Set<StudyLayout>(['opening', 'compare', 'segments']);
const HOME: [number, number] = [975, 1770];

// Fixed captions of the prototype: neutral sample texts.
const CAPTIONS: Record<StudyLayout, string> = {
  opening: 'BÁO CÁO MẪU · KỲ GẦN NHẤT',
  growth: 'TĂNG TRƯỞNG THEO KỲ',
  margin: 'BIÊN LỢI NHUẬN',
  compare: 'SO SÁNH HAI KỲ',
  segments: 'CƠ CẤU THEO MẢNG',
  outlook: 'TRIỂN VỌNG · DỰ BÁO MẪU',
};

interface Palette {
  bg: string;
  card: string;
  ink: string;
  soft: string;
  accent: string;
  second: string;
  line: string;
}

function paletteFor(layout: StudyLayout, accent: string): Palette {
  return DARK.has(layout)
    ? { bg: '#14201A', card: '#1E2D25', ink: '#F5F1E8', soft: '#B9C2B5', accent: '#5FC48E', second: '#E7A2B6', line: '#2E4237' }
    : { bg: '#F5F1E8', card: '#FFFFFF', ink: '#202722', soft: '#6A6F66', accent, second: '#893C53', line: '#D6D7CE' };
}

export interface StudyOptions {
  /** Draw on the page as it stands (inside a sticker world): light, no background. */
  clean?: boolean;
  mediaPrefix?: string;
}

/** The guide dot: from home over the layout's waypoints and back, over the page's duration. */
export function studyGuidePoint(layout: StudyLayout, t: number, duration: number): [number, number] {
  const path = [HOME, ...STUDY_WAYPOINTS[layout], HOME];
  const u = Math.min(1, Math.max(0, (t - 0.8) / Math.max(0.5, duration - 1.2)));
  const f = u * (path.length - 1);
  const i = Math.min(path.length - 2, Math.floor(f));
  const q = S(f - i);
  const a = path[i]!;
  const b = path[i + 1]!;
  return [a[0] + (b[0] - a[0]) * q, a[1] + (b[1] - a[1]) * q];
}

function card(ctx: Ctx2D, pal: Palette, x: number, y: number, w: number, h: number, r: number): void {
  ctx.save();
  ctx.shadowColor = 'rgba(0, 0, 0, 0.12)';
  ctx.shadowBlur = 24;
  ctx.shadowOffsetY = 10;
  ctx.fillStyle = pal.card;
  roundRect(ctx, x, y, w, h, 22);
  ctx.globalAlpha *= r;
  ctx.fill();
  ctx.restore();
}

function photo(ctx: Ctx2D, doc: FinancialScene, media: MediaMap, prefix: string, pal: Palette, box: [number, number, number, number], r: number) {
  const [x, y, w, h] = box;
  if (r <= 0) return;
  ctx.save();
  ctx.globalAlpha *= r;
  roundRect(ctx, x, y + 40 * (1 - r), w, h, 26);
  ctx.clip();
  const asset = doc.assets[0];
  const picture = asset ? media.get(prefix + asset.id) : undefined;
  if (picture) drawCover(ctx, picture, x, y + 40 * (1 - r), w, h);
  else {
    ctx.fillStyle = pal.line;
    ctx.fillRect(x, y, w, h);
    ctx.strokeStyle = withAlpha(pal.accent.startsWith('#') ? pal.accent : '#247451', 0.35);
    ctx.lineWidth = 3;
    for (let k = -h; k < w; k += 36) {
      ctx.beginPath();
      ctx.moveTo(x + k, y + h);
      ctx.lineTo(x + k + h, y);
      ctx.stroke();
    }
  }
  ctx.restore();
}

function figure(ctx: Ctx2D, pal: Palette, metric: FinanceMetric | undefined, x: number, y: number, w: number, size: number, c: number) {
  if (!metric) return;
  drawText(ctx, metricLabelText(metric), x, y, { weight: 600, size: 30, color: pal.soft, width: w, maxLines: 1, fit: true });
  drawText(ctx, metricValueText(metric, metric.value * c), x, y + 44, { weight: 800, size, color: pal.accent, width: w, maxLines: 1, fit: true });
}

function ring(ctx: Ctx2D, pal: Palette, cx: number, cy: number, radius: number, share: number, c: number) {
  ctx.save();
  ctx.lineWidth = 0.22 * radius;
  ctx.lineCap = 'round';
  ctx.strokeStyle = pal.line;
  ctx.beginPath();
  ctx.arc(cx, cy, radius, 0, Math.PI * 2);
  ctx.stroke();
  ctx.strokeStyle = pal.accent;
  const q = Math.max(0, Math.min(1, share / 100)) * c;
  if (q > 0) {
    ctx.beginPath();
    ctx.arc(cx, cy, radius, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * q);
    ctx.stroke();
  }
  ctx.fillStyle = pal.ink;
  ctx.font = font(800, 0.42 * radius);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(formatNumber(Math.round(share * c * 10) / 10) + '%', cx, cy);
  ctx.restore();
}

function barPair(ctx: Ctx2D, doc: FinancialScene, pal: Palette, top: number, c: number) {
  const points = doc.series?.points ?? [];
  const x0 = 150;
  const base = top + 620;
  const height = 520;
  const max = Math.max(1, ...points.map((p) => p.value));
  ctx.save();
  // percentage axis
  ctx.strokeStyle = pal.line;
  ctx.fillStyle = pal.soft;
  ctx.font = font(500, 24);
  ctx.textAlign = 'right';
  ctx.textBaseline = 'middle';
  for (let g = 0; g <= 4; g++) {
    const y = base - (height * g) / 4;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(x0, y);
    ctx.lineTo(980, y);
    ctx.stroke();
    ctx.fillText(`${g * 25}%`, x0 - 16, y);
  }
  points.slice(0, 2).forEach((p, k) => {
    const h = (height * p.value * c) / max;
    const x = 260 + k * 360;
    const w = 200;
    const depth = 46;
    const color = k === 0 ? pal.accent : pal.second;
    ctx.fillStyle = color;
    ctx.fillRect(x, base - h, w, h);
    ctx.fillStyle = withAlpha(color, 0.7);
    ctx.beginPath();
    ctx.moveTo(x, base - h);
    ctx.lineTo(x + depth, base - h - depth * 0.6);
    ctx.lineTo(x + w + depth, base - h - depth * 0.6);
    ctx.lineTo(x + w, base - h);
    ctx.closePath();
    ctx.fill();
    ctx.fillStyle = withAlpha(color, 0.5);
    ctx.beginPath();
    ctx.moveTo(x + w, base - h);
    ctx.lineTo(x + w + depth, base - h - depth * 0.6);
    ctx.lineTo(x + w + depth, base - depth * 0.6);
    ctx.lineTo(x + w, base);
    ctx.closePath();
    ctx.fill();
    drawText(ctx, formatNumber(p.value * c), x, base - h - 110, { weight: 800, size: 56, color: pal.ink, width: w + depth, maxLines: 1, fit: true, align: 'center' });
    drawText(ctx, p.label, x, base + 24, { weight: 600, size: 30, color: pal.soft, width: w + depth, maxLines: 2, align: 'center' });
  });
  ctx.restore();
}

/** Draws a study page of `layout` at page time t (seconds). */
export function drawStudyPage(
  ctx: Ctx2D,
  doc: FinancialScene,
  layout: StudyLayout,
  t: number,
  media: MediaMap,
  options: StudyOptions = {},
): void {
  const prefix = options.mediaPrefix ?? '';
  const pal = options.clean ? paletteFor('growth', doc.brand_primary ?? '#247451') : paletteFor(layout, doc.brand_primary ?? '#247451');
  const duration = doc.duration_frames / doc.fps;
  if (!options.clean) {
    ctx.fillStyle = pal.bg;
    ctx.fillRect(0, 0, 1080, 1920);
    ctx.strokeStyle = withAlpha(DARK.has(layout) ? '#FFFFFF' : '#202722', 0.05);
    ctx.lineWidth = 1;
    for (let x = 0; x <= 1080; x += 60) {
      ctx.beginPath();
      ctx.moveTo(x, 0);
      ctx.lineTo(x, 1920);
      ctx.stroke();
    }
  }
  const enter = (o: number) => S((t - o) / 0.6);
  const count = (o: number) => S((t - o) / 1.1);
  drawText(ctx, CAPTIONS[layout], 80, 110, { weight: 700, size: 26, color: pal.accent, width: 920, maxLines: 1, fit: true, lineReveal: () => enter(0.1) });
  const m = doc.metrics;
  const title = doc.headline ?? '';
  switch (layout) {
    case 'opening': {
      drawText(ctx, title, 80, 180, { weight: 900, size: 96, color: pal.ink, width: 920, maxLines: 2, lineReveal: (i) => enter(0.2 + 0.12 * i) });
      card(ctx, pal, 80, 470, 920, 760, enter(0.5));
      photo(ctx, doc, media, prefix, pal, [110, 500, 860, 700], enter(0.6));
      figure(ctx, pal, m[0], 80, 1300, 700, 150, count(1.0));
      break;
    }
    case 'growth': {
      drawText(ctx, title, 80, 170, { weight: 900, size: 72, color: pal.ink, width: 920, maxLines: 3, lineReveal: (i) => enter(0.2 + 0.12 * i) });
      photo(ctx, doc, media, prefix, pal, [80, 450, 920, 480], enter(0.5));
      card(ctx, pal, 80, 980, 920, 260, enter(0.8));
      figure(ctx, pal, m[0], 120, 1010, 840, 120, count(1.0));
      card(ctx, pal, 80, 1290, 440, 260, enter(1.0));
      card(ctx, pal, 560, 1290, 440, 260, enter(1.1));
      figure(ctx, pal, m[1], 110, 1320, 380, 72, count(1.2));
      figure(ctx, pal, m[2], 590, 1320, 380, 72, count(1.35));
      break;
    }
    case 'margin': {
      drawText(ctx, title, 80, 170, { weight: 900, size: 72, color: pal.ink, width: 920, maxLines: 3, lineReveal: (i) => enter(0.2 + 0.12 * i) });
      photo(ctx, doc, media, prefix, pal, [80, 450, 920, 420], enter(0.5));
      card(ctx, pal, 80, 900, 920, 420, enter(0.8));
      const share = m[0] ? (m[0].unit === '%' ? m[0].value : m[0].value) : 0;
      ring(ctx, pal, 300, 1110, 150, share, count(1.0));
      drawText(ctx, m[0] ? metricLabelText(m[0]) : '', 500, 1040, { weight: 700, size: 36, color: pal.ink, width: 460, maxLines: 3 });
      figure(ctx, pal, m[1], 80, 1380, 920, 110, count(1.3));
      break;
    }
    case 'compare':
    case 'segments': {
      drawText(ctx, title, 80, 170, { weight: 900, size: 68, color: pal.ink, width: 920, maxLines: 3, lineReveal: (i) => enter(0.2 + 0.12 * i) });
      barPair(ctx, doc, pal, layout === 'compare' ? 520 : 420, count(0.7));
      if (layout === 'segments') {
        card(ctx, pal, 80, 1560, 440, 230, enter(1.1));
        card(ctx, pal, 560, 1560, 440, 230, enter(1.2));
        figure(ctx, pal, m[0], 110, 1590, 380, 64, count(1.3));
        figure(ctx, pal, m[1], 590, 1590, 380, 64, count(1.45));
      } else {
        drawText(ctx, 'Hai kỳ mẫu đặt cạnh nhau: chiều cao cột theo giá trị.', 80, 1420, { size: 34, color: pal.soft, width: 920, maxLines: 2, lineReveal: () => enter(1.2) });
      }
      break;
    }
    case 'outlook': {
      drawText(ctx, title, 80, 170, { weight: 900, size: 72, color: pal.ink, width: 920, maxLines: 3, lineReveal: (i) => enter(0.2 + 0.12 * i) });
      card(ctx, pal, 80, 880, 920, 270, enter(0.6));
      card(ctx, pal, 80, 1180, 920, 270, enter(0.75));
      figure(ctx, pal, m[0], 120, 910, 840, 110, count(0.9));
      figure(ctx, pal, m[1], 120, 1210, 840, 110, count(1.05));
      const third = m[2];
      if (third) {
        drawText(ctx, metricLabelText(third), 80, 1490, { weight: 600, size: 30, color: pal.soft, width: 640, maxLines: 1, fit: true });
        drawText(ctx, formatNumber(third.value * count(1.2)) + '%', 80, 1534, { weight: 900, size: 120, color: pal.second, width: 800, maxLines: 1, fit: true });
      }
      break;
    }
  }
  const footer = [doc.source, doc.as_of].filter((s) => typeof s === 'string' && s !== '').join(' · ');
  drawText(ctx, footer, 80, 1835, { size: 24, color: pal.soft, width: 800, maxLines: 1, fit: true });
  const [gx, gy] = studyGuidePoint(layout, t, duration);
  ctx.save();
  ctx.fillStyle = pal.accent;
  ctx.globalAlpha *= S(t / 0.5);
  ctx.beginPath();
  ctx.arc(gx, gy, 14, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = withAlpha(pal.accent.startsWith('#') ? pal.accent : '#247451', 0.35);
  ctx.lineWidth = 4;
  ctx.beginPath();
  ctx.arc(gx, gy, 26 + 6 * Math.sin(t * 4), 0, Math.PI * 2);
  ctx.stroke();
  ctx.restore();
}

/** The whole study prototype scene: the page scaled onto the document, with a cross-fade from the previous layout. */
export function drawStudyScene(ctx: Ctx2D, doc: FinancialScene, frame: number, fps: number, media: MediaMap): void {
  const design = doc.motion_design as { layout: StudyLayout; previous_layout?: StudyLayout };
  const t = frame / fps;
  withDesignScale(ctx, doc.width, doc.height, () => {
    if (design.previous_layout && design.previous_layout !== design.layout && t < 0.5) {
      drawStudyPage(ctx, doc, design.previous_layout, 99, media);
      ctx.save();
      ctx.globalAlpha = S(t / 0.5);
      drawStudyPage(ctx, doc, design.layout, t, media);
      ctx.restore();
    } else drawStudyPage(ctx, doc, design.layout, t, media);
  });
}

/** Runs `draw` on a 1080 x 1920 design fitted into W x H, centred. */
export function withDesignScale(ctx: Ctx2D, W: number, H: number, draw: () => void): void {
  const s = Math.min(W / 1080, H / 1920);
  ctx.save();
  ctx.translate((W - 1080 * s) / 2, (H - 1920 * s) / 2);
  ctx.scale(s, s);
  draw();
  ctx.restore();
}
