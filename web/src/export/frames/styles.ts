// Canvas frame renderers of the built-in visual styles, one per style family.
import type { Ctx2D } from '@/scene-spec';
import { lookupStyleScene, type StyleSceneComponent } from '@/scene-runtime/style-scene-registry';
import { CANVAS_DRAWN_STYLE_SCENES } from '@/style-scenes/register';
import { roundRect } from '@/scene-spec/canvas';
import { sceneGradingOf } from './grading';
import type { ActiveSceneItem, Json } from './elements';
import { drawMediaCover, drawMediaFitOrCover } from './media-draw';

export interface CaptionSegment {
  start: number;
  end: number;
  text: string;
}

export interface StyleFrameInput {
  width: number;
  height: number;
  s: number;
  t: number;
  localSec: number;
  progress: number;
  item: ActiveSceneItem;
  mediaVid: CanvasImageSource | null;
  mediaBg: CanvasImageSource | null;
  templateParams: Json;
  brandName: string;
  brandPrefix: string;
  origSegments: CaptionSegment[];
  fps: number;
}

export interface StyleFrameRenderer {
  name: string;
  render(ctx: Ctx2D, f: StyleFrameInput): void | Promise<void>;
}

export const MUSIC_VIDEO_DATA_MISSING = 'Music Video thiếu motion score/audio analysis. Hãy tạo lại project.';

/** Draws one music-video frame from its motion score and audio analysis (frame at 60 per second). */
export type MusicVideoFrameDrawer = (ctx: Ctx2D, scene: Json, frame: number, f: StyleFrameInput) => void | Promise<void>;
let musicVideoFrame: MusicVideoFrameDrawer | null = null;

/** Where the music-video studio plugs in its frame drawing. */
export function setMusicVideoFrameDrawer(drawer: MusicVideoFrameDrawer | null): void {
  musicVideoFrame = drawer;
}

const str = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v : undefined);
const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : d);

function fill(ctx: Ctx2D, f: StyleFrameInput, color: string) {
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, f.width, f.height);
}

function graded(ctx: Ctx2D, f: StyleFrameInput, src: CanvasImageSource | null, x: number, y: number, w: number, h: number) {
  const g = sceneGradingOf(f.item.sc);
  drawMediaCover(ctx, src, x, y, w, h, g.filter, g.vignette);
}

/** Media covering the canvas, zoomed by z around the centre. */
function gradedZoom(ctx: Ctx2D, f: StyleFrameInput, src: CanvasImageSource | null, z: number) {
  const w = f.width * z;
  const h = f.height * z;
  graded(ctx, f, src, (f.width - w) / 2, (f.height - h) / 2, w, h);
}

function centredText(ctx: Ctx2D, text: string, x: number, y: number, font: string, color: string) {
  ctx.font = font;
  ctx.fillStyle = color;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, x, y);
}

function verticalShade(ctx: Ctx2D, f: StyleFrameInput, from: number, to: number, c0: string, c1: string) {
  const g = ctx.createLinearGradient(0, from * f.height, 0, to * f.height);
  g.addColorStop(0, c0);
  g.addColorStop(1, c1);
  ctx.fillStyle = g;
  ctx.fillRect(0, from * f.height, f.width, (to - from) * f.height);
}

const plainMedia: StyleFrameRenderer = {
  name: 'plain media',
  render(ctx, f) {
    const sc = f.item.sc;
    const bg = str(sc.bg_color) ?? '#000000';
    fill(ctx, f, bg);
    if (f.mediaBg) drawMediaCover(ctx, f.mediaBg, 0, 0, f.width, f.height);
    if (!f.mediaVid) return;
    const g = sceneGradingOf(sc);
    const radius = num(sc.video_radius, 0);
    ctx.save();
    if (radius > 0) {
      roundRect(ctx, 0, 0, f.width, f.height, radius * f.s);
      ctx.clip();
    }
    drawMediaFitOrCover(
      ctx, f.mediaVid, 0, 0, f.width, f.height, str(sc.video_fit_mode) ?? 'cover', num(sc.video_pos_x, 0), num(sc.video_pos_y, 0),
      num(sc.video_scale, 1), f.s, bg, g.filter, g.vignette, num(sc.video_height_percent, num(sc.video_height_pct, 0)) || null,
      str(sc.video_aspect_ratio) ?? null,
    );
    ctx.restore();
  },
};

const musicVideo: StyleFrameRenderer = {
  name: 'music video',
  async render(ctx, f) {
    const sc = f.item.sc;
    if (!sc.mv_scene || !sc.audio_analysis) throw new Error(MUSIC_VIDEO_DATA_MISSING);
    if (!musicVideoFrame) throw new Error('Music Video: trình vẽ khung hình chưa sẵn sàng.');
    await musicVideoFrame(ctx, sc, Math.round(60 * f.localSec), f);
  },
};

/** Whether the language lesson shows its brand header. */
export function showsBrandHeader(prefix: string, name: string, forced: unknown): boolean {
  if (!prefix || !name) return false;
  if (forced === true) return true;
  return !(prefix.toLowerCase() === 'listening' && name.toLowerCase() === 'listen & learn');
}

const languageLesson: StyleFrameRenderer = {
  name: 'language lesson',
  render(ctx, f) {
    const { s, item } = f;
    const sc = item.sc;
    if (f.mediaBg) drawMediaCover(ctx, f.mediaBg, 0, 0, f.width, f.height);
    else fill(ctx, f, str(sc.bg_color) ?? '#F8F6F0');
    const vs = num(sc.video_scale, 1);
    const w = 320 * s * vs;
    const h = 180 * s * vs;
    const x = (f.width - w) / 2 + num(sc.video_pos_x, 0) * s;
    const y = 48 * s + num(sc.video_pos_y, 0) * s;
    ctx.save();
    ctx.shadowColor = 'rgba(40, 60, 50, 0.22)';
    ctx.shadowBlur = 12 * s;
    ctx.shadowOffsetY = 6 * s;
    ctx.fillStyle = '#0F172A';
    roundRect(ctx, x, y, w, h, 12 * s);
    ctx.fill();
    ctx.restore();
    ctx.save();
    roundRect(ctx, x, y, w, h, 12 * s);
    ctx.clip();
    if (f.mediaVid) graded(ctx, f, f.mediaVid, x, y, w, h);
    else {
      ctx.fillStyle = '#1E293B';
      ctx.fillRect(x, y, w, h);
    }
    ctx.restore();
    ctx.save();
    ctx.strokeStyle = 'rgba(142, 163, 153, 0.7)';
    ctx.lineWidth = 2 * s;
    roundRect(ctx, x, y, w, h, 12 * s);
    ctx.stroke();
    ctx.restore();
    const prefix = str(sc.brand_prefix) ?? f.brandPrefix ?? '';
    const name = str(sc.brand_name) ?? str(sc.brandCompany) ?? f.brandName ?? '';
    if (!showsBrandHeader(prefix, name, sc.show_brand_header)) return;
    ctx.save();
    const label = prefix.toUpperCase();
    ctx.font = `bold ${10 * s}px Outfit, Inter, sans-serif`;
    const pillW = ctx.measureText(label).width + 12 * s;
    ctx.font = `bold ${12 * s}px Outfit, Inter, sans-serif`;
    const nameW = ctx.measureText(name).width;
    const total = pillW + 8 * s + nameW;
    const left = (f.width - total) / 2;
    const cy = 28 * s;
    ctx.fillStyle = '#0D9488';
    roundRect(ctx, left, cy - 8 * s, pillW, 16 * s, 8 * s);
    ctx.fill();
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'left';
    ctx.font = `bold ${10 * s}px Outfit, Inter, sans-serif`;
    ctx.fillStyle = '#FFFFFF';
    ctx.fillText(label, left + 6 * s, cy);
    ctx.font = `bold ${12 * s}px Outfit, Inter, sans-serif`;
    ctx.fillStyle = '#0F172A';
    ctx.fillText(name, left + pillW + 8 * s, cy);
    ctx.restore();
  },
};

const movieShort: StyleFrameRenderer = {
  name: 'movie short',
  render(ctx, f) {
    const { s, item } = f;
    const sc = item.sc;
    if (f.mediaVid) {
      const w = f.width * 1.4;
      const h = f.height * 1.4;
      drawMediaCover(ctx, f.mediaVid, (f.width - w) / 2, (f.height - h) / 2, w, h, 'blur(35px) brightness(0.65)');
    } else fill(ctx, f, '#090A10');
    const w = Math.min(0.94 * f.width, 340 * s) * num(sc.video_scale, 1);
    const h = (w * 9) / 16;
    const x = (f.width - w) / 2;
    const y = (f.height - h) / 2 + num(sc.video_pos_y, 0) * s;
    ctx.save();
    ctx.shadowColor = 'rgba(0, 0, 0, 0.6)';
    ctx.shadowBlur = 30 * s;
    ctx.fillStyle = '#000000';
    roundRect(ctx, x, y, w, h, 16 * s);
    ctx.fill();
    ctx.restore();
    ctx.save();
    roundRect(ctx, x, y, w, h, 16 * s);
    ctx.clip();
    graded(ctx, f, f.mediaVid, x, y, w, h);
    ctx.restore();
    ctx.save();
    ctx.strokeStyle = 'rgba(255, 255, 255, 0.15)';
    ctx.lineWidth = 3 * s;
    roundRect(ctx, x, y, w, h, 16 * s);
    ctx.stroke();
    ctx.restore();
  },
};

/** Headline lines: one when it fits, else two of the most similar widths when both fit, else greedy wrapping. */
export function headlineLines(text: string, maxWidth: number, measure: (t: string) => number): string[] {
  const words = text.split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  const whole = words.join(' ');
  if (measure(whole) <= maxWidth) return [whole];
  let best: string[] | null = null;
  let bestDiff = Infinity;
  for (let i = 1; i < words.length; i++) {
    const a = words.slice(0, i).join(' ');
    const b = words.slice(i).join(' ');
    const wa = measure(a);
    const wb = measure(b);
    if (wa <= maxWidth && wb <= maxWidth && Math.abs(wa - wb) < bestDiff) {
      bestDiff = Math.abs(wa - wb);
      best = [a, b];
    }
  }
  if (best) return best;
  const lines: string[] = [];
  let cur = '';
  for (const w of words) {
    const next = cur ? cur + ' ' + w : w;
    if (cur && measure(next) > maxWidth) {
      lines.push(cur);
      cur = w;
    } else cur = next;
  }
  if (cur) lines.push(cur);
  return lines;
}

function defined(v: unknown): v is string {
  return typeof v === 'string';
}

/** The news badge text, and the headline (upper-cased) of a news scene. */
export function newsTexts(sc: Json, tp: Json): { badge: string; headline: string } {
  const domain = str(sc.source_domain) ?? str(tp.source_domain) ?? '';
  const badge = defined(sc.source_badge_text) ? sc.source_badge_text : str(tp.source_badge_text) ?? 'TIN MỚI TỪ ' + domain.toUpperCase();
  const title = str(sc.title);
  const usableTitle = title && !title.startsWith('Scene') && !title.startsWith('Bản Tin Thời Sự #') ? title : undefined;
  const headline = defined(sc.headline) ? sc.headline : usableTitle ?? str(sc.hook_text) ?? str(tp.headline_text) ?? '';
  return { badge, headline: headline.toUpperCase() };
}

const shown = (show: unknown, hide: unknown) => show === true || (show !== false && !hide);

const news: StyleFrameRenderer = {
  name: 'news',
  render(ctx, f) {
    const { s, item, width: W, height: H } = f;
    const sc = item.sc;
    const tp = f.templateParams;
    fill(ctx, f, '#05070F');
    const media = f.mediaVid ?? f.mediaBg;
    if (media) gradedZoom(ctx, f, media, 1 + 0.15 * (0.5 - 0.5 * Math.cos(2 * Math.PI * f.progress)));
    else {
      const g = ctx.createRadialGradient(W / 2, H / 2, 0, W / 2, H / 2, Math.max(W, H) / 2);
      g.addColorStop(0, '#1E293B');
      g.addColorStop(0.6, '#0F172A');
      g.addColorStop(1, '#020617');
      ctx.fillStyle = g;
      ctx.fillRect(0, 0, W, H);
    }
    verticalShade(ctx, f, 0, 0.18, 'rgba(5,7,15,0.85)', 'rgba(5,7,15,0)');
    verticalShade(ctx, f, 0.72, 1, 'rgba(5,7,15,0)', 'rgba(5,7,15,0.95)');
    const { badge, headline } = newsTexts(sc, tp);
    if (shown(sc.show_news_badge, sc.hide_news_badge) && badge) {
      const bx = (num(sc.source_badge_pos_x, 5) / 100) * W;
      const by = (num(sc.source_badge_pos_y, 5) / 100) * H;
      ctx.save();
      ctx.shadowColor = 'rgba(225, 29, 72, 0.6)';
      ctx.shadowBlur = 16 * s;
      ctx.fillStyle = 'rgba(225, 29, 72, 0.94)';
      roundRect(ctx, bx, by, 220 * s, 40 * s, 20 * s);
      ctx.fill();
      ctx.restore();
      ctx.save();
      ctx.fillStyle = '#FFFFFF';
      ctx.beginPath();
      ctx.arc(bx + 18 * s, by + 20 * s, 4.5 * s, 0, Math.PI * 2);
      ctx.fill();
      ctx.font = `900 ${13 * s}px Inter, Outfit, sans-serif`;
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      ctx.fillText(badge, bx + 32 * s, by + 20 * s, 180 * s);
      ctx.restore();
    }
    if (shown(sc.show_headline, sc.hide_headline) && headline) {
      ctx.save();
      ctx.font = `900 ${18 * s}px Inter, Outfit, sans-serif`;
      const lines = headlineLines(headline, 0.9 * W - 32 * s, (t) => ctx.measureText(t).width);
      const lineH = 1.3 * 18 * s;
      const boxW = 0.9 * W;
      const boxH = lines.length * lineH + 20 * s;
      const x = 0.05 * W;
      const y = 0.78 * H - boxH / 2;
      const g = ctx.createLinearGradient(x, y, x + boxW, y + boxH);
      g.addColorStop(0, 'rgba(15, 23, 42, 0.96)');
      g.addColorStop(1, 'rgba(30, 41, 59, 0.92)');
      ctx.shadowColor = 'rgba(0, 0, 0, 0.5)';
      ctx.shadowBlur = 20 * s;
      ctx.fillStyle = g;
      roundRect(ctx, x, y, boxW, boxH, 12 * s);
      ctx.fill();
      ctx.shadowColor = 'transparent';
      ctx.save();
      roundRect(ctx, x, y, boxW, boxH, 12 * s);
      ctx.clip();
      ctx.fillStyle = '#E11D48';
      ctx.fillRect(x, y, 4.5 * s, boxH);
      ctx.restore();
      ctx.fillStyle = '#F8FAFC';
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      lines.forEach((line, i) => ctx.fillText(line, x + 22 * s, y + 10 * s + (i + 0.5) * lineH));
      ctx.restore();
    }
    const ticker = str(sc.ticker_text) ?? str(tp.ticker_text);
    if (sc.show_news_ticker === true && ticker) {
      ctx.save();
      const top = H - 24 * s - 46 * s;
      ctx.fillStyle = 'rgba(239, 68, 68, 0.95)';
      ctx.fillRect(0, top, W, 46 * s);
      ctx.beginPath();
      ctx.rect(0, top, W, 46 * s);
      ctx.clip();
      ctx.font = `bold ${20 * s}px Inter, Outfit, sans-serif`;
      ctx.fillStyle = '#FFFFFF';
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      ctx.fillText(ticker, W - ((180 * f.t * s) % (W + 1200 * s)), top + 23 * s);
      ctx.restore();
    }
  },
};

export const STROBE_WORDS = ['ARE', 'YOU', 'GET', 'READY?', 'SOMETHING', 'BIG', 'COMING'];
const STROBE_WHITE = [true, false, false, true, false, true, false];

/** The strobe teaser's word and colours at timeline time t (before 7 s). */
export function strobeFrame(words: string[], t: number): { word: string; background: string; text: string } {
  const list = words.length ? words : STROBE_WORDS;
  const k = Math.max(0, Math.min(Math.floor(t), list.length - 1));
  const word = list[k] ?? '';
  let white = STROBE_WHITE[k % 7]!;
  if (word.includes('?') || k === 3) white = Math.floor((t % 1) * 10) % 2 === 0;
  return { word: word.toUpperCase(), background: white ? '#FFFFFF' : '#08080C', text: white ? '#08080C' : '#FFFFFF' };
}

const strobeTeaser: StyleFrameRenderer = {
  name: 'strobe teaser',
  render(ctx, f) {
    const { s, t, item, width: W, height: H } = f;
    const sc = item.sc;
    if (t < 7) {
      const words = Array.isArray(sc.strobe_words) ? sc.strobe_words.filter((w): w is string => typeof w === 'string' && !!w) : [];
      const fr = strobeFrame(words, t);
      fill(ctx, f, fr.background);
      const size = (fr.word.length > 7 ? 46 : 64) * s;
      centredText(ctx, fr.word, W / 2, H / 2, `900 ${size}px Anton, Impact, Montserrat, sans-serif`, fr.text);
      return;
    }
    fill(ctx, f, '#08080C');
    const media = f.mediaVid ?? f.mediaBg;
    if (media) {
      const visible = t < 8 ? (t - 7) * H : H;
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, 0, W, visible);
      ctx.clip();
      graded(ctx, f, media, 0, 0, W, H);
      ctx.restore();
    }
    const g = ctx.createLinearGradient(0, 0.45 * H, 0, H);
    g.addColorStop(0, 'rgba(8, 8, 12, 0)');
    g.addColorStop(0.5, 'rgba(8, 8, 12, 0.7)');
    g.addColorStop(1, 'rgba(8, 8, 12, 0.96)');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0.45 * H, W, 0.55 * H);
    if (t >= 8) {
      const font = `900 ${58 * s}px Anton, Impact, Montserrat, sans-serif`;
      centredText(ctx, (str(sc.headline_solid) ?? 'STAY').toUpperCase(), W / 2, 0.68 * H, font, '#FFFFFF');
      ctx.save();
      ctx.font = font;
      ctx.strokeStyle = '#FFFFFF';
      ctx.lineWidth = 3.5 * s;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.strokeText((str(sc.headline_outline) ?? 'TUNED').toUpperCase(), W / 2, 0.76 * H);
      ctx.restore();
      const sub = str(sc.sub_headline) ?? str(sc.slogan_text) ?? str(sc.hook_text) ?? '⚡ ĐÓN ĐẦU XU HƯỚNG - ƯU ĐÃI HÔM NAY';
      centredText(ctx, sub, W / 2, 0.85 * H, `bold ${14 * s}px Montserrat, Inter, sans-serif`, '#F59E0B');
    }
  },
};

const cinematicShowcase: StyleFrameRenderer = {
  name: 'cinematic showcase',
  render(ctx, f) {
    const { s, item, width: W, height: H } = f;
    const sc = item.sc;
    fill(ctx, f, '#06070B');
    const media = f.mediaVid ?? f.mediaBg;
    if (media) gradedZoom(ctx, f, media, 1.02 + 0.12 * (0.5 - 0.5 * Math.cos(2 * Math.PI * f.progress)));
    verticalShade(ctx, f, 0, 0.25, 'rgba(6,7,11,0.85)', 'rgba(6,7,11,0)');
    verticalShade(ctx, f, 0.65, 1, 'rgba(6,7,11,0)', 'rgba(6,7,11,0.92)');
    const hook = (str(sc.hook_text) ?? str(sc.defaultHookVi) ?? 'BEST MENU').toUpperCase();
    centredText(ctx, hook, W / 2, 0.12 * H, `italic 900 ${28 * s}px "Playfair Display", Georgia, serif`, '#FFFFFF');
    const slogan = str(sc.slogan_text) ?? str(sc.cta_text) ?? '⚡ TRẢI NGHIỆM ĐẲNG CẤP - ĐẶT HÀNG NGAY';
    centredText(ctx, slogan, W / 2, 0.9 * H, `900 ${14 * s}px Inter, Outfit, sans-serif`, 'rgba(234, 179, 8, 0.95)');
  },
};

const generatedVideoAd: StyleFrameRenderer = {
  name: 'generated-video ad',
  render(ctx, f) {
    const sc = f.item.sc;
    const bg = str(sc.bg_color) ?? '#000000';
    fill(ctx, f, bg);
    if (f.mediaVid) {
      const g = sceneGradingOf(sc);
      drawMediaFitOrCover(
        ctx, f.mediaVid, 0, 0, f.width, f.height, str(sc.video_fit_mode) ?? 'cover', num(sc.video_pos_x, 0), num(sc.video_pos_y, 0),
        num(sc.video_scale, 1), f.s, bg, g.filter, g.vignette,
      );
    } else if (f.mediaBg) gradedZoom(ctx, f, f.mediaBg, 1 + 0.08 * f.progress);
  },
};

const productAd: StyleFrameRenderer = {
  name: 'product ad',
  render(ctx, f) {
    const { s, item, width: W, height: H } = f;
    const sc = item.sc;
    const tp = f.templateParams;
    fill(ctx, f, '#070913');
    const glow = ctx.createRadialGradient(W / 2, 0.4 * H, 30, W / 2, 0.4 * H, 0.7 * W);
    glow.addColorStop(0, 'rgba(59, 130, 246, 0.22)');
    glow.addColorStop(1, 'rgba(59, 130, 246, 0)');
    ctx.fillStyle = glow;
    ctx.fillRect(0, 0, W, H);
    const media = f.mediaVid ?? f.mediaBg;
    const k = 1 + 0.06 * Math.sin(f.progress * Math.PI);
    const w = 0.88 * W * k;
    const h = 0.58 * H * k;
    const x = (W - w) / 2;
    const y = 0.16 * H;
    ctx.save();
    ctx.shadowColor = 'rgba(0, 0, 0, 0.55)';
    ctx.shadowBlur = 24 * s;
    ctx.fillStyle = '#0B1020';
    roundRect(ctx, x, y, w, h, 24 * s);
    ctx.fill();
    ctx.restore();
    if (media) {
      ctx.save();
      roundRect(ctx, x, y, w, h, 24 * s);
      ctx.clip();
      graded(ctx, f, media, x, y, w, h);
      ctx.restore();
    }
    const price = str(sc.price_text) ?? str(tp.price_text);
    if (price) {
      ctx.save();
      ctx.fillStyle = '#E11D48';
      roundRect(ctx, 0.1 * W, 0.78 * H, 140 * s, 36 * s, 18 * s);
      ctx.fill();
      centredText(ctx, price, 0.1 * W + 70 * s, 0.78 * H + 18 * s, `900 ${15 * s}px Inter, Outfit, sans-serif`, '#FFFFFF');
      ctx.restore();
    }
    const cta = (str(sc.cta_text) ?? str(tp.cta_text) ?? 'ĐẶT HÀNG NGAY').toUpperCase();
    const pw = 0.8 * W;
    const ph = 44 * s;
    const px = (W - pw) / 2;
    const py = 0.86 * H - ph / 2;
    ctx.save();
    const g = ctx.createLinearGradient(px, 0, px + pw, 0);
    g.addColorStop(0, '#06B6D4');
    g.addColorStop(1, '#3B82F6');
    ctx.fillStyle = g;
    roundRect(ctx, px, py, pw, ph, 22 * s);
    ctx.fill();
    centredText(ctx, cta, W / 2, 0.86 * H, `900 ${15 * s}px Inter, Outfit, sans-serif`, '#FFFFFF');
    ctx.restore();
  },
};

const doodle: StyleFrameRenderer = {
  name: 'doodle',
  render(ctx, f) {
    const { s, width: W, height: H, progress: p } = f;
    fill(ctx, f, '#FAF7EF');
    const img = f.mediaBg;
    if (!img) return;
    if (p < 0.3) {
      drawMediaCover(ctx, img, 0, 0, W, H, 'grayscale(100%) contrast(220%) brightness(0.9)');
    } else if (p < 0.65) {
      drawMediaCover(ctx, img, 0, 0, W, H);
      const cx = ((p - 0.3) / 0.35) * W;
      const half = 100 * s;
      const g = ctx.createLinearGradient(cx - half, 0, cx + half, H * 0.2);
      g.addColorStop(0, 'rgba(56, 189, 248, 0)');
      g.addColorStop(0.5, 'rgba(56, 189, 248, 0.45)');
      g.addColorStop(1, 'rgba(251, 191, 36, 0)');
      ctx.fillStyle = g;
      ctx.fillRect(cx - half, 0, 2 * half, H);
    } else {
      const z = 1 + (p - 0.65) * 0.1;
      drawMediaCover(ctx, img, (W - W * z) / 2, (H - H * z) / 2, W * z, H * z);
    }
  },
};

const whiteboard: StyleFrameRenderer = {
  name: 'whiteboard',
  render(ctx, f) {
    const { s, width: W, height: H, progress: p } = f;
    fill(ctx, f, '#FFFFFF');
    ctx.save();
    ctx.strokeStyle = 'rgba(0, 0, 0, 0.04)';
    ctx.lineWidth = 1;
    const step = 40 * s;
    ctx.beginPath();
    for (let x = 0; x <= W; x += step) {
      ctx.moveTo(x, 0);
      ctx.lineTo(x, H);
    }
    for (let y = 0; y <= H; y += step) {
      ctx.moveTo(0, y);
      ctx.lineTo(W, y);
    }
    ctx.stroke();
    ctx.restore();
    const media = f.mediaVid ?? f.mediaBg;
    const edge = Math.min(W, (p / 0.85) * W);
    if (media) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, 0, edge, H);
      ctx.clip();
      ctx.drawImage(media, 0, 0, W, H);
      ctx.restore();
    }
    if (p < 0.85) {
      ctx.save();
      ctx.shadowColor = 'rgba(37, 99, 235, 0.7)';
      ctx.shadowBlur = 16 * s;
      ctx.fillStyle = '#2563EB';
      ctx.beginPath();
      ctx.arc(edge, 0.4 * H + 120 * Math.sin(20 * p) * s, 8 * s, 0, Math.PI * 2);
      ctx.fill();
      ctx.restore();
    }
  },
};

const modernMotion: StyleFrameRenderer = {
  name: 'modern motion',
  render(ctx, f) {
    const { s, width: W, height: H } = f;
    fill(ctx, f, '#090A10');
    const glow = ctx.createRadialGradient(0.3 * W, 0.3 * H, 20, 0.3 * W, 0.3 * H, 400 * s);
    glow.addColorStop(0, 'rgba(0, 229, 255, 0.25)');
    glow.addColorStop(1, 'rgba(0, 229, 255, 0)');
    ctx.fillStyle = glow;
    ctx.fillRect(0, 0, W, H);
    const w = 0.9 * W;
    const h = 0.65 * H;
    const x = (W - w) / 2;
    const y = (H - h) / 2;
    ctx.save();
    ctx.fillStyle = 'rgba(255, 255, 255, 0.06)';
    roundRect(ctx, x, y, w, h, 28 * s);
    ctx.fill();
    ctx.strokeStyle = 'rgba(255, 255, 255, 0.18)';
    ctx.lineWidth = 2 * s;
    ctx.stroke();
    (['#EF4444', '#F59E0B', '#10B981'] as const).forEach((c, i) => {
      ctx.fillStyle = c;
      ctx.beginPath();
      ctx.arc(x + (30 + 22 * i) * s, y + 28 * s, 7 * s, 0, Math.PI * 2);
      ctx.fill();
    });
    ctx.restore();
    const media = f.mediaVid ?? f.mediaBg;
    if (media) {
      const ix = x + 20 * s;
      const iy = y + 60 * s;
      const iw = w - 40 * s;
      const ih = h - 80 * s;
      ctx.save();
      roundRect(ctx, ix, iy, iw, ih, 16 * s);
      ctx.clip();
      graded(ctx, f, media, ix, iy, iw, ih);
      ctx.restore();
    }
  },
};

/** Whether speaker A speaks at a scene progress. */
export const speakerASpeaks = (progress: number) => Math.floor(4 * progress) % 2 === 0;

const dialogue: StyleFrameRenderer = {
  name: 'dialogue',
  render(ctx, f) {
    const { s, width: W, height: H } = f;
    fill(ctx, f, '#0F172A');
    const aSpeaks = speakerASpeaks(f.progress);
    const speakers = [
      { x: 0.28 * W, label: 'Speaker A', fill: '#0284C7', glow: '#00E5FF', speaking: aSpeaks },
      { x: 0.72 * W, label: 'Speaker B', fill: '#7E22CE', glow: '#A855F7', speaking: !aSpeaks },
    ];
    const cy = 0.45 * H;
    for (const sp of speakers) {
      ctx.save();
      const k = sp.speaking ? 1.08 : 0.88;
      ctx.globalAlpha = sp.speaking ? 1 : 0.45;
      if (sp.speaking) {
        ctx.shadowColor = sp.glow;
        ctx.shadowBlur = 24 * s;
      }
      ctx.fillStyle = sp.fill;
      ctx.beginPath();
      ctx.arc(sp.x, cy, 90 * s * k, 0, Math.PI * 2);
      ctx.fill();
      ctx.shadowColor = 'transparent';
      centredText(ctx, (sp.speaking ? '🎙️ ' : '') + sp.label, sp.x, cy + 90 * s * k + 30 * s, `bold ${22 * s}px Outfit, Inter, sans-serif`, '#FFFFFF');
      ctx.restore();
    }
    const seg = f.origSegments.find((g) => g.start <= f.t && f.t <= g.end + 0.2);
    if (seg && seg.text) {
      const w = 0.88 * W;
      const h = 110 * s;
      const x = (W - w) / 2;
      const y = 0.74 * H;
      ctx.save();
      ctx.fillStyle = aSpeaks ? 'rgba(2, 132, 199, 0.92)' : 'rgba(126, 34, 206, 0.92)';
      roundRect(ctx, x, y, w, h, 20 * s);
      ctx.fill();
      centredText(ctx, seg.text, W / 2, y + h / 2, `bold ${24 * s}px Outfit, Inter, sans-serif`, '#FFFFFF');
      ctx.restore();
    }
  },
};

export const STYLE_FRAME_RENDERERS = {
  plainMedia, musicVideo, languageLesson, movieShort, news, strobeTeaser, cinematicShowcase, generatedVideoAd,
  productAd, doodle, whiteboard, modernMotion, dialogue,
} as const;

const PLAIN = new Set(['', 'custom_empty', 'empty_project', 'empty', 'clean', 'none', 'raw_video', 'video_only']);
const oneOf = (style: string, names: string[]) => names.includes(style);

/** The renderer of a visual style (rows tested top to bottom on the lower-cased, trimmed style). */
export function pickStyleFrameRenderer(rawStyle: string | null | undefined, movieBlur: boolean): StyleFrameRenderer {
  const style = String(rawStyle ?? '').toLowerCase().trim();
  if (PLAIN.has(style)) return plainMedia;
  if (oneOf(style, ['music_video', 'music_video_studio'])) return musicVideo;
  if (style.startsWith('learn_language') || oneOf(style, ['listen_learn', 'video_subtitle'])) return languageLesson;
  if (style.startsWith('movie_short') || movieBlur) return movieShort;
  if (style.includes('news_60s') || style.includes('breaking_news') || oneOf(style, ['video_news', 'video_news_short', 'news_short'])) return news;
  if (oneOf(style, ['ads_strobe_teaser', 'strobe_teaser'])) return strobeTeaser;
  if (oneOf(style, ['ads_cinematic_showcase', 'cinematic_showcase', 'menu_showcase'])) return cinematicShowcase;
  if (oneOf(style, ['animation_ads_image_veo', 'animation_ads_image_veo_2', 'veo_ads'])) return generatedVideoAd;
  if (oneOf(style, ['product_ads_motion', 'commercial_ads', 'business_short_video', 'business_ads'])) return productAd;
  if (oneOf(style, ['handdrawn_fast_doodle', 'doodle_quick', 'doodle'])) return doodle;
  if (oneOf(style, ['whiteboard_stream_hand', 'whiteboard'])) return whiteboard;
  if (oneOf(style, ['apple_modern_motion'])) return modernMotion;
  if (style.startsWith('dialogue_scene') || style === 'dialogue') return dialogue;
  return plainMedia;
}

/** The preview's scene style of a scene: its template type, else its visual style, else the project's. */
export function previewSceneStyle(sc: Json, projectStyle: string | undefined): string {
  return String(str(sc.template_type) ?? str(sc.visual_style) ?? str(sc.style) ?? projectStyle ?? '').trim().toLowerCase();
}

/**
 * The built-in component the preview shows for a scene when no canvas renderer
 * reproduces it (the export then draws that component off-screen), else null.
 * `stageComposes`: the preview lays the project out as one composed video
 * (a composing project style, or every scene with its own video), not scene by scene.
 */
export function offscreenStyleScene(sc: Json, projectStyle: string | undefined, exportStyle: string, stageComposes: boolean): StyleSceneComponent | null {
  if (stageComposes) return null;
  const key = previewSceneStyle(sc, projectStyle);
  // the preview's blurred-frame layout of a video scene comes first
  if (sc.is_movie_blur_fx && str(sc.video_url) && key !== 'movie_short_subtitle') return null;
  const component = lookupStyleScene(key);
  if (!component) return null;
  const drawnBy = CANVAS_DRAWN_STYLE_SCENES.get(component);
  return drawnBy && STYLE_FRAME_RENDERERS[drawnBy] === pickStyleFrameRenderer(exportStyle, !!sc.is_movie_blur_fx) ? null : component;
}
