// Drawing one frame of a prepared spec; everything costly was done in preparation.
import type { Ctx2D } from './canvas';
import type { SceneFrameState } from './frame-state';
import { mapPoint, type PreparedScene, type PreparedSystem } from './prepare';
import { toNumber, toText } from './values';

const DEG = Math.PI / 180;

function drawPath(ctx: Ctx2D, prepared: PreparedSystem, q: number): { x: number; y: number; angle: number } | null {
  const path = prepared.path;
  if (!path) return null;
  const target = path.length * q;
  const [x0, y0] = path.points[0]!;
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  let pen = { x: x0, y: y0, angle: path.angles[0] ?? 0 };
  for (let i = 1; i < path.points.length; i++) {
    const [x, y] = path.points[i]!;
    const before = path.distances[i - 1]!;
    const at = path.distances[i]!;
    const angle = path.angles[i - 1]!;
    if (at <= target) {
      ctx.lineTo(x, y);
      pen = { x, y, angle };
      continue;
    }
    const [px, py] = path.points[i - 1]!;
    const t = at > before ? (target - before) / (at - before) : 0;
    pen = { x: px + (x - px) * t, y: py + (y - py) * t, angle };
    ctx.lineTo(pen.x, pen.y);
    break;
  }
  ctx.stroke();
  return pen;
}

function labelFont(u: number): string {
  return `700 ${30 * u}px Arial, sans-serif`;
}

function drawMotif(ctx: Ctx2D, scene: PreparedScene, prepared: PreparedSystem, q: number): void {
  const { spec, u } = scene;
  const { ink, accent, paper } = spec.design.colors;
  const { system, rect } = prepared;
  const params = system.params ?? {};
  const [px, py] = mapPoint(rect, params.x, params.y);
  ctx.save();
  ctx.strokeStyle = accent;
  ctx.fillStyle = accent;
  ctx.lineWidth = Math.max(2, 5 * u);
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  switch (system.primitive) {
    case 'trace':
    case 'arrow': {
      ctx.globalAlpha = Math.min(1, 8 * q);
      const pen = drawPath(ctx, prepared, q);
      const path = prepared.path;
      if (system.primitive === 'arrow' && pen && q > 0.95) {
        const len = 16 * u;
        ctx.beginPath();
        for (const side of [-0.5, 0.5]) {
          ctx.moveTo(pen.x, pen.y);
          ctx.lineTo(
            pen.x - Math.cos(pen.angle) * len - Math.sin(pen.angle) * side * len,
            pen.y - Math.sin(pen.angle) * len + Math.cos(pen.angle) * side * len,
          );
        }
        ctx.stroke();
      }
      if (path) {
        ctx.font = labelFont(u);
        ctx.fillStyle = ink;
        if (typeof params.label_start === 'string' && params.label_start) {
          ctx.textAlign = 'left';
          ctx.fillText(params.label_start, path.points[0]![0], path.points[0]![1] - 20 * u);
        }
        if (typeof params.label_end === 'string' && params.label_end) {
          const last = path.points[path.points.length - 1]!;
          ctx.textAlign = 'right';
          ctx.fillText(params.label_end, last[0], last[1] + 42 * u);
        }
      }
      break;
    }
    case 'halo': {
      const turns = Number.isFinite(toNumber(params.turns)) && params.turns != null ? toNumber(params.turns) : 0.25;
      ctx.translate(px, py);
      ctx.rotate((-35 + 360 * turns * q) * DEG);
      ctx.beginPath();
      ctx.arc(0, 0, 0.48 * Math.min(rect[2], rect[3]), 0, 2 * Math.PI * q);
      ctx.stroke();
      break;
    }
    case 'frame': {
      const [x, y, w, h] = rect;
      ctx.globalAlpha = 0.08 * q;
      ctx.fillRect(x, y, w, h);
      ctx.globalAlpha = q;
      ctx.beginPath();
      ctx.moveTo(x, y + 0.4 * h);
      ctx.lineTo(x, y);
      ctx.lineTo(x + w, y);
      ctx.lineTo(x + w, y + 0.8 * h);
      ctx.stroke();
      break;
    }
    case 'underline': {
      const width = params.width != null && Number.isFinite(toNumber(params.width)) ? toNumber(params.width) : 300;
      ctx.beginPath();
      ctx.moveTo(px, py);
      ctx.lineTo(px + width * q, py);
      ctx.stroke();
      break;
    }
    case 'stamp': {
      const label = params.label != null && params.label !== '' ? toText(params.label) : 'STAMP';
      const boxW = Math.min(rect[2], Math.max(220 * u, 21 * u * label.length));
      const boxH = 86 * u;
      const size = Math.min(34 * u, (boxW - 30 * u) / (0.65 * Math.max(1, label.length)));
      ctx.globalAlpha = Math.min(1, 8 * q);
      ctx.translate(px, py);
      ctx.rotate(-6 * DEG);
      const grow = 1 + 0.22 * (1 - q);
      ctx.scale(grow, grow);
      ctx.fillStyle = paper;
      ctx.fillRect(-boxW / 2, -boxH / 2, boxW, boxH);
      ctx.strokeRect(-boxW / 2, -boxH / 2, boxW, boxH);
      ctx.fillStyle = accent;
      ctx.font = `900 ${size}px Arial, sans-serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(label, 0, 0);
      break;
    }
    case 'counter': {
      const from = params.from != null && Number.isFinite(toNumber(params.from)) ? toNumber(params.from) : 0;
      const to = params.to != null && Number.isFinite(toNumber(params.to)) ? toNumber(params.to) : 100;
      ctx.font = `900 ${100 * u}px Georgia, serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(String(Math.round(from + (to - from) * q)), px, py);
      if (typeof params.label === 'string' && params.label) {
        ctx.font = labelFont(u);
        ctx.fillStyle = ink;
        ctx.fillText(params.label, px, py + 42 * u + 50 * u);
      }
      break;
    }
    case 'connections': {
      const nodes = Array.isArray(params.nodes) ? params.nodes : [];
      const points = nodes.map((n) => {
        const node = (n ?? {}) as Record<string, unknown>;
        return { at: mapPoint(rect, node.x, node.y), label: node.label };
      });
      const centre = mapPoint(rect, 500, 160);
      ctx.globalAlpha = Math.min(1, 8 * q);
      points.forEach((node, i) => {
        const o = Math.min(1, Math.max(0, (q - 0.08 * i) / 0.5));
        let a: [number, number];
        let b: [number, number];
        if (params.mode === 'spread') [a, b] = [centre, node.at];
        else if (params.mode === 'oppose') [a, b] = [node.at, points[(i + 1) % points.length]!.at];
        else [a, b] = [node.at, centre];
        ctx.beginPath();
        ctx.moveTo(a[0], a[1]);
        ctx.lineTo(a[0] + (b[0] - a[0]) * o, a[1] + (b[1] - a[1]) * o);
        ctx.stroke();
      });
      for (const node of points) {
        ctx.fillStyle = accent;
        ctx.beginPath();
        ctx.arc(node.at[0], node.at[1], 8 * u, 0, 2 * Math.PI);
        ctx.fill();
        if (node.label != null && node.label !== '') {
          ctx.fillStyle = ink;
          ctx.font = labelFont(u);
          ctx.textAlign = 'center';
          ctx.fillText(toText(node.label), node.at[0], node.at[1] + 38 * u);
        }
      }
      break;
    }
    case 'growth': {
      const ux = params.x != null && Number.isFinite(toNumber(params.x)) ? toNumber(params.x) : 500;
      const uy = params.y != null && Number.isFinite(toNumber(params.y)) ? toNumber(params.y) : 160;
      const w = params.width != null && Number.isFinite(toNumber(params.width)) ? toNumber(params.width) : 200;
      const h = params.height != null && Number.isFinite(toNumber(params.height)) ? toNumber(params.height) : 100;
      const [bx, base] = mapPoint(rect, ux, uy + h);
      const barW = (w * rect[2]) / 1000;
      const barH = ((h * rect[3]) / 320) * q;
      ctx.fillRect(bx, base - barH, barW, barH);
      if (typeof params.label === 'string' && params.label) {
        ctx.fillStyle = ink;
        ctx.font = labelFont(u);
        ctx.textAlign = 'left';
        ctx.fillText(params.label, px, py - 18 * u);
      }
      break;
    }
  }
  ctx.restore();
}

const BEHIND = new Set(['frame', 'halo']);

function drawMotifs(ctx: Ctx2D, scene: PreparedScene, state: SceneFrameState, behind: boolean): void {
  scene.systems.forEach((prepared, i) => {
    const s = state.systems[i];
    if (!s?.visible || BEHIND.has(prepared.system.primitive) !== behind) return;
    drawMotif(ctx, scene, prepared, s.progress);
  });
}

function drawPictures(ctx: Ctx2D, scene: PreparedScene, state: SceneFrameState): void {
  for (const picture of scene.pictures) {
    const p = state.pictures[picture.assetIndex];
    if (!p || p.opacity <= 0.001) continue;
    const [x, y, w, h] = p.rect;
    ctx.save();
    ctx.translate(x + w / 2, y + h / 2 + p.offsetY);
    ctx.rotate(p.rotation * DEG);
    ctx.scale(p.scale, p.scale);
    ctx.globalAlpha = 0.9 * p.opacity;
    ctx.drawImage(picture.shadow, -w / 2 - picture.pad, -h / 2 - picture.pad, w + 2 * picture.pad, h + 2 * picture.pad);
    ctx.globalAlpha = p.opacity;
    ctx.drawImage(picture.asset.image, -w / 2, -h / 2, w, h);
    ctx.restore();
  }
}

function drawText(ctx: Ctx2D, scene: PreparedScene, state: SceneFrameState): void {
  const { ink, accent } = scene.spec.design.colors;
  const [tx, , tw] = scene.spec.layout.title;
  const t = state.text;
  const x = scene.align === 'center' ? tx + tw / 2 : scene.align === 'right' ? tx + tw : tx;
  ctx.save();
  ctx.translate(0, t.offsetY);
  ctx.textAlign = scene.align;
  ctx.textBaseline = 'alphabetic';
  for (const line of scene.lines) {
    const opacity =
      line.part === 'kicker' ? t.kickerOpacity : line.part === 'headline' ? t.headlineOpacity : t.supportOpacity;
    if (line.part !== 'support' && opacity <= 0.01) continue;
    ctx.globalAlpha = opacity;
    ctx.fillStyle = line.part === 'kicker' ? accent : ink;
    ctx.font = line.font;
    ctx.fillText(line.text, x, line.baseline);
  }
  const d = scene.divider;
  ctx.globalAlpha = 1;
  ctx.fillStyle = accent;
  if (t.dividerProgress > 0) ctx.fillRect(d.x, d.y, d.width * t.dividerProgress, d.height);
  ctx.restore();
}

export const SceneSpecRenderer = {
  /** Draws one frame on a canvas of the design size. */
  renderFrame(ctx: Ctx2D, scene: PreparedScene, state: SceneFrameState): void {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, scene.width, scene.height);
    ctx.drawImage(scene.paper, 0, 0);
    ctx.restore();
    if (!state.visible) return;
    ctx.save();
    ctx.translate(state.camera.dx, state.camera.dy);
    drawMotifs(ctx, scene, state, true);
    drawPictures(ctx, scene, state);
    drawText(ctx, scene, state);
    drawMotifs(ctx, scene, state, false);
    ctx.restore();
  },
};
