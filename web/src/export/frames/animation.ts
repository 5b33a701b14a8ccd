// In, out and loop animations of overlay elements and of timeline text clips.

export interface ElementAnimationState {
  opacity: number;
  scale: number;
  translateX: number;
  translateY: number;
  rotation: number;
  blur: number;
  visibleRatio: number;
}

export interface AnimationPhase {
  type?: string;
  name?: string;
  duration?: number;
  speed?: number;
}

export interface AnimationDescription {
  in?: AnimationPhase | null;
  out?: AnimationPhase | null;
  loop?: AnimationPhase | null;
}

export function neutralAnimationState(): ElementAnimationState {
  return { opacity: 1, scale: 1, translateX: 0, translateY: 0, rotation: 0, blur: 0, visibleRatio: 1 };
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

function phaseName(p: AnimationPhase | null | undefined): string {
  if (!p || typeof p !== 'object') return '';
  const n = p.type ?? p.name;
  return typeof n === 'string' && n !== 'none' ? n : '';
}

function positive(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : undefined;
}

function speedOf(p: AnimationPhase | null | undefined): number {
  return typeof p?.speed === 'number' && Number.isFinite(p.speed) ? p.speed : 1;
}

/** The state of an overlay element `t` seconds into its `d` seconds on screen. */
export function elementAnimationState(animation: AnimationDescription | null | undefined, t: number, d = 5): ElementAnimationState {
  const s = neutralAnimationState();
  if (!animation || typeof animation !== 'object' || !(d > 0)) return s;
  const inName = phaseName(animation.in);
  if (inName) {
    const len = Math.max(0.05, Math.min(positive(animation.in?.duration) ?? 0.5, 0.5 * d));
    if (t < len) {
      const e = clamp01(t / len);
      const a = 1 - (1 - e) ** 2;
      const b = 1 + 2.70158 * (e - 1) ** 3 + 1.70158 * (e - 1) ** 2;
      switch (inName) {
        case 'fade':
          s.opacity = a;
          break;
        case 'pop':
        case 'zoom-in':
          s.opacity = a;
          s.scale = Math.max(0.01, b);
          break;
        case 'slide-up':
          s.opacity = a;
          s.translateY = (1 - a) * 60;
          break;
        case 'slide-down':
          s.opacity = a;
          s.translateY = -(1 - a) * 60;
          break;
        case 'blur-in':
          s.opacity = a;
          s.blur = (1 - a) * 12;
          break;
        case 'typewriter':
          s.visibleRatio = e;
          break;
      }
    }
  }
  const outName = phaseName(animation.out);
  if (outName) {
    const len = Math.max(0.05, Math.min(positive(animation.out?.duration) ?? 0.4, 0.5 * d));
    const r = Math.max(0, d - t);
    if (r < len) {
      const q = clamp01(r / len) ** 2;
      switch (outName) {
        case 'fade':
          s.opacity = Math.min(s.opacity, q);
          break;
        case 'zoom-out':
          s.opacity = Math.min(s.opacity, q);
          s.scale *= Math.max(0.01, 1 - (1 - q) * 0.5);
          break;
        case 'slide-down':
          s.opacity = Math.min(s.opacity, q);
          s.translateY += (1 - q) * 60;
          break;
        case 'slide-up':
          s.opacity = Math.min(s.opacity, q);
          s.translateY -= (1 - q) * 60;
          break;
      }
    }
  }
  const loopName = phaseName(animation.loop);
  if (loopName) {
    const phase = t * speedOf(animation.loop) * 2 * Math.PI;
    if (loopName === 'pulse') s.scale *= 1 + 0.06 * Math.sin(phase);
    else if (loopName === 'float') s.translateY += 8 * Math.sin(phase);
    else if (loopName === 'wiggle') s.rotation += 3 * Math.sin(2 * phase);
  }
  return s;
}

export interface AnimatedClip {
  start?: number;
  duration?: number;
  animation?: AnimationDescription | null;
}

export interface ClipAnimation {
  animScale: number;
  animAlpha: number;
  animOffsetY: number;
}

const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

/** Scale, alpha and vertical offset of a timeline text clip at timeline time `t`. */
export function clipAnimation(clip: AnimatedClip, t: number): ClipAnimation {
  const out: ClipAnimation = { animScale: 1, animAlpha: 1, animOffsetY: 0 };
  const anim = clip.animation;
  if (!anim || typeof anim !== 'object') return out;
  const g = t - num(clip.start, 0);
  const b = num(clip.duration, 0) - g;
  const inName = phaseName(anim.in);
  const inLen = positive(anim.in?.duration) ?? 0.5;
  if (inName && g < inLen) {
    const n = 1 - (1 - clamp01(g / inLen)) ** 3;
    switch (inName) {
      case 'fade':
        out.animAlpha = n;
        break;
      case 'pop':
      case 'zoom-in':
        out.animScale = 0.3 + 0.7 * n;
        out.animAlpha = Math.min(1, 1.5 * n);
        break;
      case 'slide-up':
        out.animOffsetY = (1 - n) * 80;
        out.animAlpha = n;
        break;
      case 'slide-down':
        out.animOffsetY = -(1 - n) * 80;
        out.animAlpha = n;
        break;
      case 'blur-in':
        out.animAlpha = n;
        out.animScale = 1.15 - 0.15 * n;
        break;
    }
  }
  const outName = phaseName(anim.out);
  const outLen = positive(anim.out?.duration) ?? 0.4;
  if (outName && b < outLen) {
    const m = (1 - clamp01(b / outLen)) ** 2;
    switch (outName) {
      case 'fade':
        out.animAlpha = Math.min(out.animAlpha, 1 - m);
        break;
      case 'zoom-out':
        out.animScale *= 1 - 0.4 * m;
        out.animAlpha = Math.min(out.animAlpha, 1 - m);
        break;
      case 'slide-down':
        out.animOffsetY += 70 * m;
        out.animAlpha = Math.min(out.animAlpha, 1 - m);
        break;
    }
  }
  const loopName = phaseName(anim.loop);
  if (loopName && g >= inLen) {
    const w = Math.sin(g * 2 * Math.PI * speedOf(anim.loop));
    if (loopName === 'pulse') out.animScale *= 1 + 0.05 * w;
    else if (loopName === 'float') out.animOffsetY += 10 * w;
    else if (loopName === 'wiggle') out.animOffsetY += 3 * Math.sin(8 * g);
  }
  return out;
}
