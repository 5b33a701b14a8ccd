'use client';
// The media scenes: the two news layouts, the generated-video ad, the language
// lesson and the movie short with its subtitles.
import { languageLessonCaption, newsMetaTag, newsShortGradient } from '@/project/scene-model/style-settings';
import { useState, type CSSProperties, type ReactNode } from 'react';
import { AbsoluteFill, useCurrentFrame, useVideoConfig } from '@/playback/timing';
import { SyncedSceneVideo } from '@/playback/scene-media-sync';
import { SynchronizedVideoScenePlayer } from '@/scene-runtime/SynchronizedVideoScenePlayer';
import {
  LANGUAGE_BACKGROUND_URL,
  PLACEHOLDER_IMAGE_URL,
  SAMPLE_CLIP_URL,
  firstNum,
  firstStr,
  layoutClass,
  num,
  str,
  useStyleSceneFonts,
  type StyleScene,
} from './common';
import {
  adSubsPlacement,
  headlineShown,
  movieBox,
  movieCaption,
  newsHeadline,
  newsLength,
  newsShortShiftY,
  type CaptionSegment,
} from './media-model';

const cover: CSSProperties = { position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' };
const sceneVideo = (scene: StyleScene) => firstStr(scene.video_url, scene.videoUrl, scene.mp4_url);

/** The scene's video through the colour-look renderer, kept in time. */
function LookVideo({ scene, src, style, onVideoSize }: { scene: StyleScene; src: string; style?: CSSProperties; onVideoSize?: (w: number, h: number) => void }) {
  return (
    <SynchronizedVideoScenePlayer
      videoUrl={src}
      style={style}
      videoStartOffsetSec={num(scene.video_start_offset_sec) ?? 0}
      lutId={str(scene.lut_id) ?? null}
      lutIntensity={num(scene.lut_intensity)}
      lutEnabled={typeof scene.lut_enabled === 'boolean' ? scene.lut_enabled : undefined}
      lutCustomData={str(scene.lut_custom_data) ?? null}
      protectSkinTone={scene.protect_skin_tone === true}
      skinToneIntensity={num(scene.skin_tone_intensity)}
      onVideoSize={onVideoSize}
    />
  );
}

function eased(frame: number, length: number) {
  const p = Math.min(1, Math.max(0, frame / Math.max(1, length)));
  return 0.5 - 0.5 * Math.cos(2 * Math.PI * p);
}

export function NewsVisualScene({ scene }: { scene: StyleScene }) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, durationInFrames } = useVideoConfig();
  const image = str(scene.image_url) ?? PLACEHOLDER_IMAGE_URL;
  const zoom = 1 + 0.15 * eased(f, newsLength(scene, fps, durationInFrames));
  const headline = newsHeadline(scene).trim();
  return (
    <AbsoluteFill data-style-scene="news" style={{ background: '#000', overflow: 'hidden' }}>
      <img src={image} alt="" style={{ ...cover, objectPosition: `${num(scene.image_pos_x) ?? 50}% ${num(scene.image_pos_y) ?? 50}%`, transform: `scale(${zoom})` }} />
      <div style={{ position: 'absolute', left: 0, right: 0, top: 0, height: '18%', background: 'linear-gradient(rgba(0,0,0,0.7), transparent)' }} />
      <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: '28%', background: 'linear-gradient(transparent, rgba(0,0,0,0.8))' }} />
      {headlineShown(scene, headline) ? (
        <div data-news-headline style={{ position: 'absolute', left: '5%', right: '5%', bottom: '14%', background: 'rgba(15,23,42,0.72)', backdropFilter: 'blur(8px)', borderLeft: '4px solid #E11D48', color: '#FFF', padding: '10px 14px', fontSize: 13, fontWeight: 900, textTransform: 'uppercase', borderRadius: 6 }}>
          {headline}
        </div>
      ) : null}
    </AbsoluteFill>
  );
}

interface FramingProps {
  videoPosX?: number;
  videoPosY?: number;
  videoScale?: number;
}

/** The centred movie box on its dark backdrop, with top and bottom shades. */
function MovieFrame({ scene, media, aspectDefault, framing, shiftY, children, shadeDefault, shadeAlpha }: {
  scene: StyleScene;
  media: (onVideoSize: (w: number, h: number) => void, fit: CSSProperties['objectFit']) => ReactNode;
  aspectDefault: string;
  framing: FramingProps;
  shiftY: number;
  shadeDefault: number;
  shadeAlpha: number;
  children?: ReactNode;
}) {
  const [aspect, setAspect] = useState<number | null>(null);
  const box = movieBox(scene, aspect, aspectDefault);
  const fit = (firstStr(scene.video_fit_mode, scene.video_object_fit) === 'contain' ? 'contain' : 'cover') as CSSProperties['objectFit'];
  const x = framing.videoPosX ?? num(scene.video_pos_x) ?? 0;
  const scale = framing.videoScale ?? num(scene.video_scale) ?? 1;
  const top = firstNum(scene.bg_blur_top_percent, scene.bg_blur_top_pct, scene.blur_top_percent) ?? shadeDefault;
  const bottom = firstNum(scene.bg_blur_bottom_percent, scene.bg_blur_bottom_pct, scene.blur_bottom_percent) ?? shadeDefault;
  const boxStyle: CSSProperties = box.heightPct
    ? { width: '100%', height: `${box.heightPct}%` }
    : { width: '100%', aspectRatio: String(box.aspect), maxHeight: '100%' };
  return (
    <AbsoluteFill style={{ background: 'radial-gradient(circle at center, #1E293B, #020617)', alignItems: 'center', justifyContent: 'center', overflow: 'hidden' }}>
      <div data-movie-box style={{ position: 'relative', overflow: 'hidden', ...boxStyle, transform: `translate(${x}px, ${shiftY}px) scale(${scale})`, transition: 'transform 0.08s' }}>
        {media((w, h) => setAspect(w / h), fit)}
      </div>
      <div style={{ position: 'absolute', left: 0, right: 0, top: 0, height: `${top}%`, background: `linear-gradient(rgba(0,0,0,${shadeAlpha}), transparent)` }} />
      <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: `${bottom}%`, background: `linear-gradient(transparent, rgba(0,0,0,${shadeAlpha}))` }} />
      {children}
    </AbsoluteFill>
  );
}

export interface NewsShortSceneProps {
  scene: StyleScene;
  captionFontSize?: number;
  captionFontFamily?: string;
  captionTextColor?: string;
}

export function NewsShortScene({ scene, captionFontSize, captionFontFamily, captionTextColor }: NewsShortSceneProps) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { fps, durationInFrames } = useVideoConfig();
  const style = String(scene.visual_style ?? '').toLowerCase().trim();
  const movie = scene.is_movie_blur_fx === true || style === 'movie_short_subtitle';
  const video = sceneVideo(scene);
  const image = firstStr(scene.image_url, scene.imageUrl, scene.bg_image_url) ?? PLACEHOLDER_IMAGE_URL;
  const { color: gradient, heightPercent: gradH, opacity: gradA } = newsShortGradient(scene);
  const hasElements = Array.isArray(scene.elements) && scene.elements.length > 0;
  const headline = firstStr(scene.headline_text, scene.headline);
  const logo = str(scene.brand_logo_url);
  const brand = firstStr(scene.brand_logo_text, scene.brand_name);
  const tag = newsMetaTag(scene);
  const size = captionFontSize ?? firstNum(scene.headline_font_size, scene.caption_font_size) ?? 22;
  let media: ReactNode;
  if (movie) {
    media = (
      <MovieFrame
        scene={scene}
        aspectDefault="16:9"
        framing={{}}
        shiftY={newsShortShiftY(scene.video_pos_y)}
        shadeDefault={16}
        shadeAlpha={0.5}
        media={(onSize, fit) => (video ? <LookVideo scene={scene} src={video} onVideoSize={onSize} style={{ objectFit: fit }} /> : <img src={image} alt="" style={{ ...cover, objectFit: fit }} />)}
      />
    );
  } else if (video) {
    media = (
      <AbsoluteFill>
        <SyncedSceneVideo src={video} style={cover} />
        <div style={{ position: 'absolute', left: 0, right: 0, top: 0, height: '22%', background: 'linear-gradient(rgba(0,0,0,0.6), transparent)' }} />
      </AbsoluteFill>
    );
  } else {
    media = (
      <AbsoluteFill>
        <img src={image} alt="" style={{ ...cover, objectPosition: `${num(scene.image_pos_x) ?? 50}% ${num(scene.image_pos_y) ?? 50}%`, transform: `scale(${1 + 0.08 * eased(f, newsLength(scene, fps, durationInFrames))})` }} />
        <div style={{ position: 'absolute', left: 0, right: 0, top: 0, height: '22%', background: 'linear-gradient(rgba(0,0,0,0.6), transparent)' }} />
      </AbsoluteFill>
    );
  }
  return (
    <AbsoluteFill data-style-scene="news-short" style={{ background: '#000', overflow: 'hidden' }}>
      {media}
      <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: `${gradH}%`, opacity: gradA, background: `linear-gradient(to top, ${gradient} 0%, ${gradient} 45%, ${gradient}CC 70%, transparent 100%)` }} />
      {!hasElements ? (
        <>
          {str(scene.source_text) ? (
            <div style={{ position: 'absolute', top: '5%', left: '50%', transform: 'translateX(-50%)', display: 'flex', alignItems: 'center', gap: 8, background: 'rgba(0,0,0,0.55)', color: '#FFF', borderRadius: 999, padding: '6px 14px', fontSize: 14, fontWeight: 700 }}>
              <span style={{ width: 8, height: 8, borderRadius: '50%', background: '#EF4444', opacity: 0.5 + 0.5 * Math.abs(Math.sin(f / 8)) }} />
              {String(scene.source_text)}
            </div>
          ) : null}
          <div style={{ position: 'absolute', left: '6%', right: '6%', bottom: '6%', display: 'flex', flexDirection: 'column', gap: 10 }}>
            <div style={{ display: 'flex', gap: 10, alignItems: 'center' }}>
              {logo ? (
                <img src={logo} alt="" style={{ height: 44, maxWidth: 130, objectFit: 'contain' }} />
              ) : brand ? (
                <span style={{ background: '#FFF', color: '#111', borderRadius: 999, padding: '4px 12px', fontSize: 14, fontWeight: 800 }}>{'⭐ ' + brand}</span>
              ) : null}
              {tag ? <span style={{ background: 'rgba(0,0,0,0.4)', color: '#FFF', borderRadius: 999, padding: '4px 12px', fontSize: 13, fontWeight: 700 }}>{tag}</span> : null}
            </div>
            {headline ? (
              <div data-news-headline style={{ color: captionTextColor ?? '#FFFFFF', fontFamily: captionFontFamily, fontSize: size, fontWeight: 900, textTransform: 'uppercase', lineHeight: 1.2 }}>
                {headline}
              </div>
            ) : null}
          </div>
        </>
      ) : null}
    </AbsoluteFill>
  );
}

export interface AnimatedImageAdSceneProps {
  scene: StyleScene;
  showWhisperSubs?: boolean;
  subsPosY?: string | number;
  onSubsClick?: () => void;
}

export function AnimatedImageAdScene({ scene, showWhisperSubs = true, subsPosY = 'bottom', onSubsClick }: AnimatedImageAdSceneProps) {
  useStyleSceneFonts();
  const f = useCurrentFrame();
  const { width, height } = useVideoConfig();
  const portrait = layoutClass(width, height) === 'portrait';
  const video = sceneVideo(scene);
  const image = str(scene.image_url);
  const transcript = firstStr(scene.voice_transcript, scene.summary_text);
  const place = adSubsPlacement(subsPosY, portrait);
  const pos: CSSProperties = place.centre ? { top: '50%', transform: 'translate(-50%, -50%)' } : { ...place, transform: 'translateX(-50%)' };
  return (
    <AbsoluteFill data-style-scene="image-ad" style={{ background: '#000', overflow: 'hidden' }}>
      {video ? <SyncedSceneVideo src={video} style={cover} /> : image ? <img src={image} alt="" style={{ ...cover, transform: `scale(${1 + (0.08 * f) / 150})` }} /> : null}
      {showWhisperSubs && transcript ? (
        <div
          data-subs-box
          onClick={onSubsClick}
          style={{ position: 'absolute', left: '50%', ...pos, background: 'rgba(0,0,0,0.75)', backdropFilter: 'blur(8px)', borderRadius: 16, padding: '12px 18px', color: '#FFF', fontWeight: 700, fontSize: portrait ? 18 : 22, maxWidth: portrait ? '88%' : '75%', textAlign: 'center', cursor: onSubsClick ? 'pointer' : undefined }}
        >
          {transcript}
        </div>
      ) : null}
    </AbsoluteFill>
  );
}

export interface LanguageLessonSceneProps extends FramingProps {
  scene: StyleScene;
}

export function LanguageLessonScene({ scene, videoPosX, videoPosY, videoScale }: LanguageLessonSceneProps) {
  useStyleSceneFonts();
  const bg = str(scene.bg_color) ?? '#F8F6F0';
  const own = firstStr(scene.bg_image_url, scene.bg_url);
  const backdrop = own ?? (str(scene.bg_color) ? undefined : LANGUAGE_BACKGROUND_URL);
  const video = sceneVideo(scene);
  const x = videoPosX ?? num(scene.video_pos_x) ?? 0;
  const y = videoPosY ?? num(scene.video_pos_y) ?? 0;
  const s = videoScale ?? num(scene.video_scale) ?? 1;
  const lesson = languageLessonCaption(scene);
  return (
    <AbsoluteFill data-style-scene="language" style={{ background: bg, overflow: 'hidden', alignItems: 'center' }}>
      {backdrop ? <img src={backdrop} alt="" style={cover} /> : null}
      <div style={{ position: 'relative', width: '100%', maxWidth: 360, padding: '48px 20px 24px' }}>
        <div style={{ position: 'relative', width: '100%', aspectRatio: '16 / 9', borderRadius: 12, overflow: 'hidden', border: '2px solid rgba(142,163,153,0.7)', background: '#0F172A', transform: `translate(${x}px, ${y}px) scale(${s})`, transition: 'transform 0.12s' }}>
          {video ? (
            <LookVideo scene={scene} src={video} />
          ) : (
            <div style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
              <div style={{ width: 56, height: 56, borderRadius: '50%', background: 'rgba(255,255,255,0.9)', display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: 24, color: '#0F172A' }}>▶</div>
            </div>
          )}
        </div>
      </div>
      {lesson.main || lesson.translated ? (
        <div data-lesson-caption="" style={{ position: 'absolute', left: '6%', right: '6%', top: `${lesson.posYPercent}%`, transform: 'translateY(-50%)', textAlign: 'center', fontFamily: 'Outfit, Inter, sans-serif' }}>
          {lesson.main ? <div style={{ color: '#0F172A', fontWeight: 800, fontSize: lesson.fontSize, lineHeight: 1.35 }}>{lesson.main}</div> : null}
          {lesson.translated ? <div style={{ marginTop: 8, color: '#0D9488', fontWeight: 600, fontSize: Math.round(lesson.fontSize * 0.8), lineHeight: 1.35 }}>{lesson.translated}</div> : null}
        </div>
      ) : null}
    </AbsoluteFill>
  );
}

export interface MovieSubtitleSceneProps extends FramingProps {
  scene: StyleScene;
  showWhisperSubs?: boolean;
  captionSegments?: CaptionSegment[];
  originalCaptionSegments?: CaptionSegment[];
  translatedCaptionSegments?: CaptionSegment[];
  subtitleMode?: string;
  captionFontSize?: number;
  transCaptionFontSize?: number;
  captionTextColor?: string;
  captionFontFamily?: string;
  transCaptionFontFamily?: string;
  subsPosY?: string | number;
}

export function MovieSubtitleScene(props: MovieSubtitleSceneProps) {
  useStyleSceneFonts();
  const { scene, showWhisperSubs = true } = props;
  const f = useCurrentFrame();
  const { fps } = useVideoConfig();
  const t = f / fps;
  const video = sceneVideo(scene) ?? SAMPLE_CLIP_URL;
  const caption = movieCaption(scene, props, t);
  const position = firstNum(props.subsPosY, scene.caption_pos_y, scene.subs_pos_y) ?? 62;
  const logo = firstStr(scene.brand_logo_url, scene.logo_url);
  const showOriginal = caption.mode === 'original' || caption.mode === 'bilingual';
  const showTranslated = caption.mode === 'translated' || caption.mode === 'bilingual';
  const origSize = props.captionFontSize ?? firstNum(scene.caption_font_size, scene.fontSize) ?? 18;
  const transSize = props.transCaptionFontSize ?? num(scene.trans_caption_font_size) ?? 15;
  return (
    <AbsoluteFill data-style-scene="movie" style={{ overflow: 'hidden' }}>
      <MovieFrame
        scene={scene}
        aspectDefault="auto"
        framing={props}
        shiftY={props.videoPosY ?? num(scene.video_pos_y) ?? 0}
        shadeDefault={20}
        shadeAlpha={0.4}
        media={(onSize, fit) => <LookVideo scene={scene} src={video} onVideoSize={onSize} style={{ objectFit: fit }} />}
      >
        {logo ? <img src={logo} alt="" style={{ position: 'absolute', right: 16, bottom: 16, width: 32, height: 32, borderRadius: '50%', objectFit: 'cover' }} /> : null}
        {showWhisperSubs && (caption.original || caption.translated) ? (
          <div data-movie-subs style={{ position: 'absolute', left: '50%', top: '62%', transform: `translate(-50%, ${(position - 62) * 1.5}px)`, maxWidth: 330, width: 'max-content', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 6, textAlign: 'center' }}>
            {showOriginal && caption.original ? (
              <div style={{ fontWeight: 700, fontSize: origSize, color: props.captionTextColor ?? '#FFFFFF', fontFamily: props.captionFontFamily ?? '"Montserrat", sans-serif', textShadow: '0 2px 6px rgba(0,0,0,0.8)', maxWidth: 330 }}>{caption.original}</div>
            ) : null}
            {showTranslated && caption.translated ? (
              <div style={{ background: str(scene.pill_bg_color) ?? '#FFFFFF', color: str(scene.pill_text_color) ?? '#0F172A', fontSize: transSize, fontFamily: props.transCaptionFontFamily ?? '"Inter", sans-serif', borderRadius: 999, padding: '4px 12px', maxWidth: 330 }}>{caption.translated}</div>
            ) : null}
          </div>
        ) : null}
      </MovieFrame>
    </AbsoluteFill>
  );
}
