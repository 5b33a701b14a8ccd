// One music-video frame: the palette's backdrop, the scene's motion skills
// pulsing with the kick, and the kinetic lyric line, for the preview, the
// thumbnails and the export alike.
import type { Ctx2D } from '@/scene-spec';
import { roundRect } from '@/scene-spec/canvas';
import type { LyricLine, MvPlanScene, SongAnalysis } from './types';

const DESIGN_W = 1080;
const DESIGN_H = 1920;
const ROW_MAX = 850;
const MAX_ROWS = 5;

/** The studio frame at 60 per second for a composition frame at `fps`. */
export function mvTimelineFrame(scene: Pick<MvPlanScene, 'startFrame'>, frame: number, fps = 60): number {
  return scene.startFrame + Math.round((60 * frame) / fps);
}

function envAt(values: number[] | undefined, f: number): number | undefined {
  if (!values || values.length === 0) return undefined;
  const i = Math.min(values.length - 1, Math.max(0, Math.floor(f)));
  return values[i];
}

export type MeasureText = (text: string) => number;

/**
 * The rows of a line as token index lists: each phrase group that fits is a
 * row, a longer one wraps greedily; a lone last word after a row of more than
 * two words takes that row's last word with it.
 */
export function lyricRows(line: Pick<LyricLine, 'tokens' | 'phraseGroups'>, measure: MeasureText, maxWidth = ROW_MAX): number[][] {
  const words = line.tokens.map((t) => t.w);
  const groups =
    line.phraseGroups.length > 0
      ? line.phraseGroups.map((g) => [g.tokenStart, g.tokenEnd] as const)
      : [[0, words.length] as const];
  const rows: number[][] = [];
  const width = (idx: number[]) => measure(idx.map((i) => words[i]).join(' '));
  for (const [a, b] of groups) {
    const idx = Array.from({ length: Math.max(0, Math.min(b, words.length) - a) }, (_, k) => a + k);
    if (idx.length === 0) continue;
    if (width(idx) <= maxWidth) {
      rows.push(idx);
      continue;
    }
    let row: number[] = [];
    for (const i of idx) {
      if (row.length > 0 && width([...row, i]) > maxWidth) {
        rows.push(row);
        row = [];
      }
      row.push(i);
    }
    if (row.length > 0) rows.push(row);
  }
  const n = rows.length;
  if (n >= 2 && rows[n - 1]!.length === 1 && rows[n - 2]!.length > 2) rows[n - 1]!.unshift(rows[n - 2]!.pop()!);
  return rows;
}

const fontOf = (size: number) => `900 ${size}px Outfit, Arial, sans-serif`;

/** The size from 82 down by 4 (not below 36) at which the line fits in five rows of 850. */
export function lyricLayout(ctx: Ctx2D, line: LyricLine): { size: number; rows: number[][] } {
  let size = 82;
  for (;;) {
    ctx.font = fontOf(size);
    const measure = (t: string) => ctx.measureText(t).width;
    const rows = lyricRows(line, measure);
    const fits = rows.length <= MAX_ROWS && rows.every((r) => measure(r.map((i) => line.tokens[i]!.w).join(' ')) <= ROW_MAX);
    if (fits || size - 4 < 36) return { size, rows };
    size -= 4;
  }
}

function drawBackdrop(ctx: Ctx2D, scene: MvPlanScene, f: number) {
  const pal = scene.palette;
  ctx.fillStyle = pal.background;
  ctx.fillRect(0, 0, DESIGN_W, DESIGN_H);
  ctx.strokeStyle = pal.surface;
  ctx.lineWidth = 2;
  for (let x = 90; x < DESIGN_W; x += 180) {
    ctx.beginPath();
    ctx.moveTo(x, 80);
    ctx.lineTo(x, 1840);
    ctx.stroke();
  }
  const pack = scene.stylePreset;
  if (pack === 'synthwave-80s') {
    const g = ctx.createLinearGradient(0, 0, 0, DESIGN_H);
    g.addColorStop(0, pal.background);
    g.addColorStop(0.55, pal.surface);
    g.addColorStop(1, pal.background);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, DESIGN_W, DESIGN_H);
    ctx.fillStyle = pal.accent;
    ctx.beginPath();
    ctx.arc(540, 600, 190, Math.PI, 2 * Math.PI);
    ctx.fill();
    ctx.strokeStyle = pal.highlight;
    ctx.lineWidth = 3;
    for (let k = -8; k <= 8; k++) {
      ctx.beginPath();
      ctx.moveTo(540, 800);
      ctx.lineTo(540 + 230 * k, 1920);
      ctx.stroke();
    }
    for (let j = 0; j < 18; j++) {
      const y = 800 + ((70 * j + 2 * f) % 1120);
      ctx.globalAlpha = Math.min(1, 0.25 + (y - 800) / 1500);
      ctx.beginPath();
      ctx.moveTo(0, y);
      ctx.lineTo(DESIGN_W, y);
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
  } else if (pack === 'cyberpunk-flash') {
    ctx.fillStyle = pal.highlight;
    ctx.globalAlpha = 0.14;
    for (let y = 0; y < DESIGN_H; y += 18) ctx.fillRect(0, y, DESIGN_W, 2);
    ctx.globalAlpha = 1;
    ctx.strokeStyle = pal.accent;
    ctx.lineWidth = 4;
    ctx.strokeRect(55, 65, 970, 1790);
  } else if (pack === 'liquid-flow') {
    const g = ctx.createLinearGradient(0, 0, DESIGN_W, DESIGN_H);
    g.addColorStop(0, pal.background);
    g.addColorStop(1, pal.surface);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, DESIGN_W, DESIGN_H);
  }
}

function polygon(ctx: Ctx2D, pts: [number, number][]) {
  ctx.beginPath();
  pts.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  ctx.closePath();
}

function drawSkill(ctx: Ctx2D, skill: string, scene: MvPlanScene, s: number, u: number, o: number) {
  const pal = scene.palette;
  ctx.save();
  ctx.translate(540, 670);
  ctx.fillStyle = pal.accent;
  ctx.strokeStyle = pal.highlight;
  ctx.lineWidth = 12;
  switch (skill) {
    case 'shape-morph': {
      ctx.rotate(0.3 * s);
      ctx.scale(u, u);
      const m = (Math.sin(1.7 * s) + 1) / 2;
      const pts: [number, number][] = [];
      for (let i = 0; i < 96; i++) {
        const a = (i / 96) * 2 * Math.PI;
        const flower = (230 / Math.max(Math.abs(Math.cos(a)), Math.abs(Math.sin(a)))) * 0.5 + 0.5 * (220 + 65 * Math.cos(5 * a));
        const r = 230 * (1 - m) + flower * m;
        pts.push([r * Math.cos(a), r * Math.sin(a)]);
      }
      polygon(ctx, pts);
      ctx.fill();
      ctx.stroke();
      break;
    }
    case 'variety-captions':
      for (let j = 0; j < 7; j++) {
        const a = (j / 7) * 2 * Math.PI + 0.25 * s;
        ctx.save();
        ctx.translate(280 * Math.cos(a), 210 * Math.sin(a));
        ctx.rotate(a);
        ctx.fillStyle = j % 2 === 0 ? pal.accent : pal.highlight;
        roundRect(ctx, -60, -38, 120, 76, 22);
        ctx.fill();
        ctx.restore();
      }
      break;
    case 'liquid-motion':
      for (let j = 0; j < 3; j++) {
        ctx.globalAlpha = 0.55;
        ctx.fillStyle = j % 2 === 0 ? pal.accent : pal.highlight;
        const pts: [number, number][] = [];
        for (let i = 0; i < 121; i++) {
          const a = (i / 120) * 2 * Math.PI;
          const r = (200 + 40 * Math.sin(3 * a + 2 * s + j) + 25 * Math.cos(5 * a - s)) * u;
          pts.push([110 * Math.sin(s + j) + r * Math.cos(a), 35 * j + r * Math.sin(a)]);
        }
        polygon(ctx, pts);
        ctx.fill();
      }
      ctx.globalAlpha = 1;
      break;
    case 'geometric-bauhaus':
      ctx.rotate(0.25 * Math.sin(s));
      ctx.scale(u, u);
      ctx.beginPath();
      ctx.arc(-100, -40, 190, 0, 2 * Math.PI);
      ctx.fill();
      ctx.fillStyle = pal.highlight;
      ctx.fillRect(20, -190, 230, 230);
      ctx.beginPath();
      ctx.arc(60, 140, 160, Math.PI, 2 * Math.PI);
      ctx.fill();
      ctx.strokeStyle = pal.primaryText;
      ctx.beginPath();
      ctx.moveTo(-330, 260);
      ctx.lineTo(330, 260);
      ctx.stroke();
      break;
    case 'sticker-explainer':
      for (let j = 0; j < 3; j++) {
        ctx.save();
        ctx.translate((j - 1) * 235, 45 * Math.sin(3 * s + j));
        ctx.rotate(0.15 * Math.sin(s + j));
        ctx.scale(u, u);
        ctx.fillStyle = pal.primaryText;
        polygon(ctx, [[-100, -100], [85, -110], [110, 95], [-80, 115]]);
        ctx.fill();
        ctx.fillStyle = j % 2 === 0 ? pal.accent : pal.highlight;
        roundRect(ctx, -85, -85, 170, 170, 25);
        ctx.fill();
        ctx.fillStyle = pal.background;
        ctx.font = '900 68px Outfit, Arial, sans-serif';
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(['★', '♥', '!'][j]!, 0, 0);
        ctx.restore();
      }
      break;
    case 'line-art':
      ctx.lineWidth = 7;
      ctx.setLineDash([1800 * o, 100000]);
      for (let j = 0; j < 3; j++) {
        const pts: [number, number][] = [];
        for (let i = 0; i < 200; i++) {
          const a = (i / 200) * 2 * Math.PI;
          const r = 160 + 65 * j + 20 * Math.sin(5 * a + s);
          pts.push([r * Math.cos(a), r * Math.sin(a)]);
        }
        polygon(ctx, pts);
        ctx.stroke();
      }
      ctx.setLineDash([]);
      break;
    case 'isometric-2.5d': {
      const rot = 0.35 * s;
      const project = (x: number, y: number, z: number): [number, number] => {
        const rx = x * Math.cos(rot) - z * Math.sin(rot);
        const rz = x * Math.sin(rot) + z * Math.cos(rot);
        return [rx * 0.85, y - rz * 0.42];
      };
      ctx.lineWidth = 3;
      ctx.strokeStyle = pal.background;
      for (let j = 0; j < 3; j++) {
        const x0 = (j - 1) * 170;
        const z0 = j % 2 === 1 ? 150 : 0;
        const h = 140 + 35 * Math.sin(3 * s + j);
        const w = 65;
        const c = (dx: number, y: number, dz: number) => project(x0 + dx, y, z0 + dz);
        const faces: [string, [number, number][]][] = [
          [pal.accent, [c(-w, 0, -w), c(w, 0, -w), c(w, -h, -w), c(-w, -h, -w)]],
          [pal.highlight, [c(w, 0, -w), c(w, 0, w), c(w, -h, w), c(w, -h, -w)]],
          [pal.primaryText, [c(-w, -h, -w), c(w, -h, -w), c(w, -h, w), c(-w, -h, w)]],
        ];
        for (const [colour, pts] of faces) {
          ctx.fillStyle = colour;
          polygon(ctx, pts);
          ctx.fill();
          ctx.stroke();
        }
      }
      break;
    }
    default:
      for (let j = 0; j < 5; j++) {
        ctx.globalAlpha = 0.12 + 0.08 * j;
        ctx.fillRect(-380, -230 + 100 * j, 760 * (0.5 + 0.5 * Math.sin(2 * s + j)), 16);
      }
      ctx.globalAlpha = 1;
  }
  ctx.restore();
}

function drawLyrics(ctx: Ctx2D, scene: MvPlanScene, f: number) {
  const line = scene.lines.find((l) => l.sf <= f && f < l.ef);
  if (!line || line.tokens.length === 0) return;
  const pal = scene.palette;
  const { size, rows } = lyricLayout(ctx, line);
  ctx.font = fontOf(size);
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';
  const rowH = 1.3 * size;
  const top = 1110 - (rows.length * rowH) / 2 + rowH / 2;
  const space = ctx.measureText(' ').width;
  rows.forEach((row, r) => {
    const widths = row.map((i) => ctx.measureText(line.tokens[i]!.w).width);
    const total = widths.reduce((a, b) => a + b, 0) + space * (row.length - 1);
    let x = scene.layout === 'split-left' ? 115 : 540 - total / 2;
    const y = top + r * rowH;
    row.forEach((i, k) => {
      const tok = line.tokens[i]!;
      const w = widths[k]!;
      const active = tok.sf <= f && f < tok.ef;
      if (active) {
        const p = Math.min(1, (f - tok.sf) / 7);
        const sc = 1 + 0.12 * Math.sin(Math.PI * p);
        const lift = 12 * Math.sin(Math.PI * p);
        ctx.save();
        ctx.translate(x + w / 2, y - lift);
        ctx.scale(sc, sc);
        ctx.fillStyle = pal.accent;
        roundRect(ctx, -w / 2 - 10, -rowH / 2, w + 20, rowH, 12);
        ctx.fill();
        ctx.fillStyle = pal.background;
        ctx.fillText(tok.w, -w / 2, 0);
        ctx.restore();
      } else {
        ctx.globalAlpha = f < tok.sf ? 0.4 : 1;
        ctx.fillStyle = pal.primaryText;
        ctx.fillText(tok.w, x, y);
        ctx.globalAlpha = 1;
      }
      x += w + space;
    });
  });
}

/** Draws the scene's frame f (60 per second, timeline frames) fitted into width × height. */
export function drawMusicVideoFrame(ctx: Ctx2D, scene: MvPlanScene, analysis: SongAnalysis, f: number, width: number, height: number): void {
  const k = Math.min(width / DESIGN_W, height / DESIGN_H);
  ctx.save();
  ctx.fillStyle = scene.palette.background;
  ctx.fillRect(0, 0, width, height);
  ctx.translate((width - DESIGN_W * k) / 2, (height - DESIGN_H * k) / 2);
  ctx.scale(k, k);
  ctx.beginPath();
  ctx.rect(0, 0, DESIGN_W, DESIGN_H);
  ctx.clip();
  const d = f - scene.startFrame;
  const s = d / 60;
  const o = Math.min(1, Math.max(0, d / Math.max(1, scene.durationFrames)));
  const kick = envAt(analysis.env?.kick_smoothed, f) ?? envAt(analysis.env?.kick, f) ?? 0;
  const u = 1 + 0.08 * Math.min(1, kick);
  drawBackdrop(ctx, scene, f);
  const skills = scene.motionSkills.length > 0 ? scene.motionSkills : ['kinetic-typography'];
  for (const skill of skills) drawSkill(ctx, skill, scene, s, u, o);
  drawLyrics(ctx, scene, f);
  const p = Math.min(1, Math.max(0, d / 10), Math.max(0, (scene.endFrame - f) / 10));
  if (p < 1) {
    ctx.globalAlpha = 1 - p;
    ctx.fillStyle = scene.palette.background;
    ctx.fillRect(0, 0, DESIGN_W, DESIGN_H);
    ctx.globalAlpha = 1;
  }
  ctx.restore();
}
