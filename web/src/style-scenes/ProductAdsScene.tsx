'use client';
// The product ad: a block timeline of text cards, strobes, product heroes and
// an outro, or without one the fixed choreography over three product images.
import type { CSSProperties, ReactNode } from 'react';
import { AbsoluteFill, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { firstStr, num, rec, str, useStyleSceneFonts, type StyleScene } from './common';
import { blockAt, blockTexts, blockTransition, productImages, timelineBlocks, type TimelineBlock } from './product-ads-model';

const fract = (v: number) => v - Math.floor(v);
const cover: CSSProperties = { position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' };

export function GlitchImage({ frame, image, intensity = 0.8, style }: { frame: number; image?: string; intensity?: number; style?: CSSProperties }) {
  if (!image) return null;
  if (intensity <= 0.05) return <img src={image} alt="" style={{ ...cover, ...style }} />;
  const active = Math.sin(1.8 * frame) > 0.3;
  const strips = Array.from({ length: 16 }, (_, i) => {
    const r = fract(43758.5453 * Math.sin(12.9898 * i + 0.4 * frame));
    const shift = (r > 0.45 ? (r - 0.5) * 36 * intensity : 0) + (active ? 16 * Math.sin(3.7 * frame) * intensity : 0);
    const clip = `inset(${(i * 100) / 16}% 0 ${100 - ((i + 1) * 100) / 16}% 0)`;
    return (
      <div key={i} style={{ position: 'absolute', inset: 0, clipPath: clip, transform: `translateX(${shift}px)` }}>
        <img src={image} alt="" style={{ ...cover, filter: active ? 'contrast(1.2) brightness(1.1)' : undefined }} />
        {active ? (
          <>
            <img src={image} alt="" style={{ ...cover, mixBlendMode: 'screen', opacity: 0.5, transform: `translateX(${-6 * intensity}px)`, filter: 'drop-shadow(0 0 6px #FF0080)' }} />
            <img src={image} alt="" style={{ ...cover, mixBlendMode: 'screen', opacity: 0.5, transform: `translateX(${6 * intensity}px)`, filter: 'drop-shadow(0 0 6px #00E5FF)' }} />
          </>
        ) : null}
      </div>
    );
  });
  return (
    <div style={{ position: 'absolute', inset: 0, overflow: 'hidden', ...style }}>
      {strips}
      <div style={{ position: 'absolute', inset: 0, backgroundImage: 'repeating-linear-gradient(rgba(0,0,0,0.35) 0 1.5px, transparent 1.5px 3.5px)' }} />
    </div>
  );
}

function Sheen({ t }: { t: number }) {
  const x = -120 + (340 * ((t % 1.2) / 1.2));
  return <div style={{ position: 'absolute', top: 0, bottom: 0, left: `${x}%`, width: '40%', background: 'linear-gradient(100deg, transparent, rgba(255,255,255,0.28), transparent)' }} />;
}

function Words({ solid, outline }: { solid: string; outline: string }) {
  return (
    <div style={{ textAlign: 'center', lineHeight: 1.05, fontFamily: '"Anton", "Impact", sans-serif' }}>
      <div style={{ fontSize: 68, fontWeight: 900, color: '#FFFFFF', textTransform: 'uppercase' }}>{solid}</div>
      {outline ? <div style={{ fontSize: 62, fontWeight: 900, color: 'transparent', WebkitTextStroke: '2.5px #FFFFFF', textTransform: 'uppercase' }}>{outline}</div> : null}
    </div>
  );
}

const pill = (bg: string, color: string): CSSProperties => ({ display: 'inline-block', background: bg, color, borderRadius: 999, padding: '10px 26px', fontWeight: 900, fontSize: 26 });

function BlockView({ block, images, f, T, progress, fps }: { block: TimelineBlock; images: ReturnType<typeof productImages>; f: number; T: number; progress: number; fps: number }) {
  const raw = block.raw;
  const params = rec(raw.params);
  const texts = blockTexts(raw);
  const kind = str(raw.block_type) ?? 'kinetic_text_card';
  const glitch = T % 0.8 < 0.15 || raw.visual_effect === 'horizontal_scanline_rgb_glitch';
  const shake = glitch ? 12 * Math.sin(2.5 * f) : 0;
  const breathe = 1 + 0.05 * Math.sin(0.5 * f);
  const imgIndex = Math.max(0, Math.min(images.length - 1, num(raw.image_index) ?? 0));
  const img = images[imgIndex] ?? {};
  let body: ReactNode;
  if (kind === 'strobe_flip_card') {
    const hz = num(params.flash_hz) ?? 8;
    const even = Math.floor((T - block.start) * hz) % 2 === 0;
    body = (
      <AbsoluteFill style={{ background: even ? '#FFFFFF' : '#000000', color: even ? '#000000' : '#FFFFFF', alignItems: 'center', justifyContent: 'center' }}>
        <div style={{ fontSize: 52, fontWeight: 900, transform: `translateX(${shake}px) scale(${breathe})`, textAlign: 'center' }}>{firstStr(raw.strobe_text, texts.headline) ?? 'MUA 1 TẶNG 1'}</div>
      </AbsoluteFill>
    );
  } else if (kind === 'product_hero_showcase') {
    const under = raw.underlayer_effect === 'grayscale_dim' && imgIndex > 0 ? images[imgIndex - 1]?.image : undefined;
    const motion = str(raw.motion_in);
    const enter = Math.min(1, progress / 0.18);
    let tf = `scale(${0.85 + 0.15 * Math.min(1, progress / 0.15)})`;
    if (motion === 'full_poster_zoom_in') tf = `scale(${1 + 0.08 * progress})`;
    else if (motion === 'slide_from_right_lock_1to1') tf = `translateX(${550 * (1 - enter)}px)`;
    else if (motion === 'slide_from_bottom_over_underlayer') tf = `translateY(${400 * (1 - enter)}px)`;
    body = (
      <AbsoluteFill style={{ background: '#000' }}>
        {under ? <img src={under} alt="" style={{ ...cover, filter: 'grayscale(1) brightness(0.45)' }} /> : null}
        {img.image ? <img src={img.image} alt="" style={{ ...cover, transform: `scale(${1 + 0.06 * progress})` }} /> : null}
        <div style={{ position: 'absolute', inset: '12%', transform: tf, opacity: Math.min(1, progress / 0.12) }}>
          {glitch ? <GlitchImage frame={f} image={img.cutout} intensity={0.85} /> : img.cutout ? <img src={img.cutout} alt="" style={{ ...cover, objectFit: 'contain' }} /> : null}
        </div>
        <div style={{ position: 'absolute', left: 24, right: 24, bottom: 120, textAlign: 'center' }}>
          {texts.headline ? <div style={{ fontSize: 38, fontWeight: 900, color: '#FFFFFF' }}>{texts.headline}</div> : null}
          {texts.subCaption ? <div style={{ fontSize: 18, fontWeight: 700, color: '#FFE600' }}>{texts.subCaption}</div> : null}
        </div>
      </AbsoluteFill>
    );
  } else if (kind === 'outro_cta_card') {
    const pulse = 1 + 0.06 * Math.sin(0.3 * f);
    body = (
      <AbsoluteFill style={{ background: '#000' }}>
        {img.image ? <img src={img.image} alt="" style={{ ...cover, transform: `scale(${1.06 - 0.05 * progress})` }} /> : null}
        <div style={{ position: 'absolute', inset: 0, background: 'linear-gradient(transparent 40%, rgba(0,0,0,0.85))' }} />
        <div style={{ position: 'absolute', left: 0, right: 0, bottom: 80, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 16 }}>
          <Words solid={texts.solid} outline={texts.outline} />
          {texts.subCaption ? <span style={pill('#FFE600', '#000')}>{texts.subCaption}</span> : null}
          <span style={{ ...pill('linear-gradient(90deg, #FF0055, #FFE600)', '#FFF'), transform: `scale(${pulse})` }}>{texts.badge}</span>
          <span style={{ ...pill('#FFFFFF', '#000'), transform: `scale(${pulse})` }}>{texts.cta}</span>
        </div>
      </AbsoluteFill>
    );
  } else {
    body = (
      <AbsoluteFill style={{ background: str(params.bg_color) ?? '#000000', alignItems: 'center', justifyContent: 'center', gap: 24 }}>
        <div style={{ position: 'absolute', width: 360, height: 360, borderRadius: '50%', background: 'linear-gradient(135deg, #FF2D95, #FFE600)', filter: 'blur(60px)', transform: `scale(${1 + 0.15 * Math.sin(0.5 * f)})` }} />
        <div style={{ position: 'relative', transform: `translateX(${shake}px) scale(${breathe})` }}>
          <Words solid={texts.solid} outline={texts.outline} />
        </div>
        <span style={{ ...pill('#FFE600', '#000'), position: 'relative' }}>{texts.subCaption ?? firstStr(raw.strobe_text) ?? 'ƯU ĐÃI LỚN HÔM NAY'}</span>
      </AbsoluteFill>
    );
  }
  const flash = progress < 0.1 ? 0.85 * (1 - progress / 0.1) : 0;
  void fps;
  return (
    <>
      {body}
      <Sheen t={T} />
      {flash > 0 ? <AbsoluteFill style={{ background: '#FFFFFF', opacity: flash }} /> : null}
    </>
  );
}

function TimelineAd({ scene, blocks }: { scene: StyleScene; blocks: TimelineBlock[] }) {
  const f = useCurrentFrame();
  const { fps } = useVideoConfig();
  const T = (num(scene.start_sec) ?? 0) + f / fps;
  const at = blockAt(blocks, T);
  const images = productImages(scene);
  if (!at) return <AbsoluteFill style={{ background: '#000' }} />;
  const q = blockTransition(blocks, at.block, T);
  const next = q !== null ? blocks[at.block.index + 1] : undefined;
  const nextImage = next ? images[Math.max(0, Math.min(images.length - 1, num(next.raw.image_index) ?? 0))]?.image : undefined;
  return (
    <AbsoluteFill data-style-scene="product-ads" data-block={at.block.index} style={{ background: '#000', overflow: 'hidden' }}>
      <BlockView block={at.block} images={images} f={f} T={T} progress={at.progress} fps={fps} />
      {q !== null && nextImage ? <img src={nextImage} alt="" style={{ ...cover, opacity: q, filter: `brightness(${1 + 0.4 * Math.sin(Math.PI * q)})` }} /> : null}
    </AbsoluteFill>
  );
}

const easeOutCubic = (x: number) => 1 - Math.pow(1 - Math.min(1, Math.max(0, x)), 3);
const window01 = (f: number, a: number, b: number) => Math.min(1, Math.max(0, (f - a) / (b - a)));

function FixedAd({ scene }: { scene: StyleScene }) {
  const f = useCurrentFrame();
  const { durationInFrames } = useVideoConfig();
  const list = productImages(scene);
  const pick = (n: number) => {
    for (let i = Math.min(n, list.length - 1); i >= 0; i--) if (list[i]?.image || list[i]?.cutout) return list[i]!;
    return {} as { image?: string; cutout?: string };
  };
  const [p1, p2, p3] = [pick(0), pick(1), pick(2)];
  const colours = Array.isArray(scene.dominant_colors) && scene.dominant_colors.length > 0 ? scene.dominant_colors.map(String) : ['#FF0055', '#FFE600', '#00E5FF'];
  const c1 = colours[0]!;
  const c2 = colours[1] ?? c1;
  const hook = firstStr(scene.hook_text) ?? 'HOT DEAL 2026';
  const price = firstStr(scene.price_text) ?? 'MUA 1 TẶNG 1';
  const cta = firstStr(scene.cta_text) ?? 'ĐẶT HÀNG NGAY';
  const concept = firstStr(scene.visual_concept, scene.title) ?? 'EXCLUSIVE PRODUCT';
  const sweep = (a: number, b: number) =>
    f >= a && f <= b ? <div style={{ position: 'absolute', top: 0, bottom: 0, left: `${-40 + 160 * window01(f, a, b)}%`, width: '35%', background: 'linear-gradient(100deg, transparent, rgba(255,255,255,0.35), transparent)' }} /> : null;
  const flash = (a: number, b: number) => (f >= a && f <= b ? <AbsoluteFill style={{ background: '#FFF', opacity: 1 - window01(f, a, b) }} /> : null);
  const jitter = (a: number, b: number) => (f >= a && f <= b ? 16 * Math.sin(1.5 * f) * window01(f, a, b) : 0);
  const rise = (start: number) => ({ transform: `translateY(${450 * (1 - easeOutCubic((f - start) / 18)) + 4 * Math.sin(0.06 * f)}px) rotate(${0.8 * Math.sin(0.05 * f)}deg)` });
  let view: ReactNode;
  if (f < 60) {
    const words = ['ARE YOU READY?', 'HOT DEAL 2026', hook];
    view = (
      <AbsoluteFill style={{ background: '#000', alignItems: 'center', justifyContent: 'center', opacity: 1 - window01(f, 55, 60), flexDirection: 'column' }}>
        <div style={{ fontSize: 100, fontWeight: 900, color: '#FFF', transform: `scale(${1 + 0.08 * Math.sin(0.4 * f)})`, textAlign: 'center', fontFamily: '"Anton", "Impact", sans-serif' }}>{words[Math.min(2, Math.floor(f / 20))]}</div>
        <div style={{ fontSize: 40, fontWeight: 800, color: c1 }}>{hook}</div>
      </AbsoluteFill>
    );
  } else if (f < 82) {
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p1.cutout ? <img src={p1.cutout} alt="" style={{ ...cover, objectFit: 'contain', transform: `translateX(${650 * (1 - easeOutCubic((f - 60) / 20))}px)` }} /> : null}
      </AbsoluteFill>
    );
  } else if (f < 165) {
    const j = jitter(145, 164);
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p1.image ? <img src={p1.image} alt="" style={{ ...cover, transform: `scale(${1 + 0.05 * window01(f, 82, 165)}) translateX(${j}px)`, filter: j ? `drop-shadow(${j / 2}px 0 0 rgba(255,0,0,0.7))` : undefined }} /> : null}
        {sweep(95, 130)}
      </AbsoluteFill>
    );
  } else if (f < 230) {
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p1.image ? <img src={p1.image} alt="" style={{ ...cover, filter: 'grayscale(1) brightness(0.5)' }} /> : null}
        {p2.cutout ? <img src={p2.cutout} alt="" style={{ ...cover, objectFit: 'contain', ...rise(165) }} /> : null}
        {flash(180, 186)}
        {sweep(195, 225)}
      </AbsoluteFill>
    );
  } else if (f < 270) {
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p2.image ? <img src={p2.image} alt="" style={{ ...cover, transform: `scale(${1 + 0.05 * window01(f, 230, 270)}) translateX(${jitter(255, 269)}px)` }} /> : null}
      </AbsoluteFill>
    );
  } else if (f < 340) {
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p2.image ? <img src={p2.image} alt="" style={{ ...cover, filter: 'grayscale(1) brightness(0.5)' }} /> : null}
        {p3.cutout ? <img src={p3.cutout} alt="" style={{ ...cover, objectFit: 'contain', ...rise(270) }} /> : null}
        {flash(285, 292)}
        {sweep(305, 335)}
      </AbsoluteFill>
    );
  } else if (f < 365) {
    const k = Math.sin(Math.PI * window01(f, 340, 365));
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p2.image ? <img src={p2.image} alt="" style={{ ...cover, filter: `brightness(${0.65 + 2.35 * window01(f, 340, 365)})` }} /> : null}
        {p3.cutout ? <img src={p3.cutout} alt="" style={{ ...cover, objectFit: 'contain', filter: 'brightness(0) invert(1) drop-shadow(0 0 24px #FFF)', opacity: k }} /> : null}
        <AbsoluteFill style={{ background: '#FFF', opacity: 0.6 * k }} />
      </AbsoluteFill>
    );
  } else {
    const end = durationInFrames > 0 && Number.isFinite(durationInFrames) ? durationInFrames : 450;
    const appear = easeOutCubic((f - 365) / Math.max(1, 0.35 * (end - 365)));
    view = (
      <AbsoluteFill style={{ background: '#000' }}>
        {p3.image ? <img src={p3.image} alt="" style={{ ...cover, transform: `scale(${1.05 - 0.03 * window01(f, 365, end)}) translateY(${4 * Math.sin(0.06 * f)}px)` }} /> : null}
        <div style={{ position: 'absolute', left: 24, right: 24, bottom: '12%', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 18, opacity: appear, transform: `translateY(${30 * (1 - appear)}px)` }}>
          <div style={{ fontSize: 46, fontWeight: 900, color: '#FFF', textShadow: `0 0 24px ${c1}`, textAlign: 'center' }}>{concept}</div>
          <span style={pill(`linear-gradient(90deg, ${c1}, ${c2})`, '#FFF')}>{price}</span>
          <span style={pill('#FFFFFF', '#000')}>{'⚡ ' + cta + ' ➔'}</span>
        </div>
        {sweep(390, 425)}
      </AbsoluteFill>
    );
  }
  return (
    <AbsoluteFill data-style-scene="product-ads" style={{ background: '#000', overflow: 'hidden' }}>
      {view}
    </AbsoluteFill>
  );
}

export function ProductAdsScene({ scene }: { scene: StyleScene }) {
  useStyleSceneFonts();
  const blocks = timelineBlocks(scene);
  if (rec(scene.dynamic_timeline).timeline_blocks !== undefined) return <TimelineAd scene={scene} blocks={blocks} />;
  return <FixedAd scene={scene} />;
}
