// The export's one audio track: voice, music, scene sound, dialogue turns and
// custom tracks rendered together in an offline context at 48 kHz.
import { assetUrlToPath, emptyFile, invokeCommand, isDesktopApp, runFfmpegCommand, toAssetUrl, toBytes } from '@/desktop';
import { sceneVideoInPoint, sceneVideoSpeed } from './frames/media-draw';
import { placeScenes } from './timing';
import { num, rec, str, type CustomAudioTrack, type ExportAudioOptions, type ExportScene } from './types';

export const MIX_SAMPLE_RATE = 48_000;
export const MIX_CHANNELS = 2;

interface MixSource {
  url: string | Blob;
  start: number;
  offset: number;
  duration?: number;
  volume: number;
  loop: boolean;
  /** Playback rate (a scene's video speed). */
  rate?: number;
  /** With `rate`: the sound is stretched in time with its pitch kept, as the preview's player does. */
  keepPitch?: boolean;
  /** The sound of a scene's video file. */
  video?: boolean;
  /** Spans (timeline seconds) in which the source plays at `level` times its volume. */
  duck?: { spans: { start: number; end: number }[]; level: number };
}

export type DubMode = 'clean_voiceover' | 'smart_ambient';

/** The project's AI dub as the mix plays it; null without one. */
export function dubOf(project: Record<string, unknown>, voiceStartSec = 0): { url: string; volume: number; mode: DubMode; ducking: number; spans: { start: number; end: number }[] } | null {
  const url = str(project.dubbed_audio_url);
  if (!url) return null;
  const meta = rec(project.dubbed_meta);
  const mode: DubMode = (str(project.dubbed_mode) || str(meta.dubbing_mode)) === 'smart_ambient' ? 'smart_ambient' : 'clean_voiceover';
  const segments = Array.isArray(project.dubbed_segments) ? project.dubbed_segments.map(rec) : [];
  const spans = segments
    .map((g) => ({ start: num(g.start) ?? num(g.start_sec), end: num(g.end) ?? num(g.end_sec) }))
    .filter((g): g is { start: number; end: number } => g.start !== undefined && g.end !== undefined && g.end > g.start)
    .map((g) => ({ start: g.start + voiceStartSec, end: g.end + voiceStartSec }));
  return { url, volume: clamp(num(project.dubbed_volume) ?? 1, 0, 2), mode, ducking: clamp(num(meta.ducking_volume) ?? 0, 0, 1), spans };
}

/**
 * `seconds` of `buffer` from `offset`, played at `rate` with the pitch kept
 * (overlap-add of windowed slices, each taken where it best continues the one
 * before, so a tone stays whole).
 */
export function stretchKeepingPitch(ctx: BaseAudioContext, buffer: AudioBuffer, offset: number, rate: number, seconds: number): AudioBuffer {
  const sr = buffer.sampleRate;
  const N = 1024;
  const hop = N / 2;
  const tolerance = N / 4;
  const from = Math.min(buffer.length, Math.max(0, Math.round(offset * sr)));
  const inLength = Math.max(0, Math.min(buffer.length - from, Math.ceil(seconds * rate * sr) + N));
  const outLength = Math.max(1, Math.ceil(inLength / rate));
  const out = ctx.createBuffer(buffer.numberOfChannels, outLength, sr);
  const input = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c).subarray(from, from + inLength));
  const output = Array.from({ length: buffer.numberOfChannels }, (_, c) => out.getChannelData(c));
  const guide = input[0]!;
  const taper = Float32Array.from({ length: N }, (_, n) => Math.sin((Math.PI * n) / N) ** 2);
  let previous = -1;
  for (let k = 0; k * hop < outLength; k++) {
    const nominal = Math.round(k * hop * rate);
    let chosen = nominal;
    if (previous >= 0) {
      // the slice that best matches how the previous one would have gone on
      const natural = previous + hop;
      let best = -Infinity;
      for (let d = -tolerance; d <= tolerance; d += 2) {
        const at = nominal + d;
        if (at < 0 || at + N > inLength || natural + N > inLength) continue;
        let score = 0;
        for (let n = 0; n < N; n += 8) score += guide[at + n]! * guide[natural + n]!;
        if (score > best) {
          best = score;
          chosen = at;
        }
      }
    }
    previous = chosen;
    const o = k * hop;
    for (let c = 0; c < output.length; c++) {
      const src = input[c]!;
      const dst = output[c]!;
      for (let n = 0; n < N && o + n < outLength && chosen + n < inLength; n++) dst[o + n] = dst[o + n]! + src[chosen + n]! * (k === 0 && n < hop ? 1 : taper[n]!);
    }
  }
  return out;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function videoSourceOf(scene: ExportScene): string {
  return str(scene.video_url) || str(scene.local_video_path) || str(scene.source_video_url);
}

/** The urls whose sound arrives through the scenes' video-audio bus. */
export function videoAudioUrls(scenes: ExportScene[]): Set<string> {
  const urls = new Set<string>();
  for (const s of scenes) {
    const video = videoSourceOf(s);
    if (video) urls.add(video);
    if (str(s.local_audio_path)) urls.add(str(s.local_audio_path));
    const audio = str(s.audio_url);
    if (audio && (video || audio.includes('scene_'))) urls.add(audio);
  }
  return urls;
}

export function isVideoAudioUrl(url: unknown, known: Set<string>): boolean {
  if (typeof url !== 'string' || !url) return false;
  return known.has(url) || /scene_\d+_audio\.wav/i.test(url);
}

function sceneVideoMuted(scene: ExportScene, o: ExportAudioOptions): boolean {
  if (o.isVideoAudioMuted || o.videoAudioVolume === 0) return true;
  if (scene.is_video_audio_muted || scene.is_muted || scene.muted || scene.video_muted) return true;
  const own = num(scene.video_audio_volume);
  return own !== undefined && own <= 0;
}

/** The sources of a mix, in the order they are laid down. */
export function collectMixSources(o: ExportAudioOptions): MixSource[] {
  const scenes = o.scenes ?? [];
  const known = videoAudioUrls(scenes);
  const out: MixSource[] = [];
  const voiceVolume = o.voiceVolume ?? 1;
  const voice = o.audioUrl;
  const voiceStart = Math.max(0, o.voiceStartSec ?? 0);
  // the dub plays beside the original sound: "clean_voiceover" leaves the
  // original voice at its own slider, "smart_ambient" lowers the original
  // sound under the new voice's sentences and keeps it between them
  const dub = dubOf(rec(o.projectData), voiceStart);
  const duck = dub && dub.mode === 'smart_ambient' && dub.spans.length ? { spans: dub.spans, level: dub.ducking } : undefined;
  if (voice && voice !== dub?.url && !o.isVoiceMuted && voiceVolume !== 0 && !isVideoAudioUrl(voice, known)) {
    const d = num(o.voiceDurationSec);
    out.push({ url: voice, start: voiceStart, offset: 0, duration: d !== undefined && d > 0 ? d : undefined, volume: voiceVolume, loop: false, ...(duck ? { duck } : {}) });
  }
  if (dub && dub.volume > 0) out.push({ url: dub.url, start: voiceStart, offset: 0, volume: dub.volume, loop: false });
  const bgmVolume = o.bgmVolume ?? 0.3;
  if (o.bgmUrl && bgmVolume > 0) {
    const d = num(o.bgmDurationSec);
    out.push({ url: o.bgmUrl, start: o.bgmStartSec ?? 0, offset: 0, duration: d !== undefined && d > 0 ? d : undefined, volume: bgmVolume, loop: true });
  }
  for (const { scene, span } of placeScenes(scenes)) {
    const own = str(scene.voice_audio) || str(scene.tts_audio_url);
    if (own && !isVideoAudioUrl(own, known) && own !== voice && !o.isVoiceMuted) {
      out.push({ url: own, start: span.start, offset: 0, duration: span.duration, volume: num(scene.voice_volume) ?? o.voiceVolume ?? 1, loop: false });
    }
    if (!sceneVideoMuted(scene, o)) {
      const audio = str(scene.audio_url);
      const src = str(scene.local_audio_path) || (audio && isVideoAudioUrl(audio, known) ? audio : '') || videoSourceOf(scene);
      const rate = sceneVideoSpeed(scene);
      // a clip cut out of a longer video plays its sound from the clip's in-point, as its picture does
      const inPoint = sceneVideoInPoint(scene);
      if (src) out.push({ url: src, start: span.start, offset: inPoint, duration: span.duration, volume: num(scene.video_audio_volume) ?? o.videoAudioVolume ?? 1, loop: false, ...(rate !== 1 ? { rate, keepPitch: scene.maintain_pitch !== false } : {}), ...(src === videoSourceOf(scene) ? { video: true } : {}), ...(duck ? { duck } : {}) });
    }
    const turns = Array.isArray(scene.dialogue) ? scene.dialogue : Array.isArray(scene.dialogue_turns) ? scene.dialogue_turns : [];
    for (const turn of turns.map(rec)) {
      if (!str(turn.audio_url)) continue;
      out.push({ url: str(turn.audio_url), start: span.start + (num(turn.start_sec) ?? 0), offset: num(turn.offset_sec) ?? 0, duration: num(turn.duration_sec), volume: num(turn.volume) ?? 1, loop: false });
    }
  }
  const project = rec(o.projectData);
  const customList = [o.customAudioTracks, project.audio_tracks, o.audio_tracks, project.extra_audio_tracks].find(Array.isArray) as CustomAudioTrack[] | undefined;
  for (const track of customList ?? []) {
    if (!track || !track.url || track.is_muted || track.muted) continue;
    out.push({ url: track.url, start: track.start_sec ?? 0, offset: track.offset_sec ?? 0, duration: num(track.duration_sec), volume: track.volume ?? 1, loop: !!track.is_loop });
  }
  for (const s of out) s.volume = clamp(s.volume, 0, 2);
  return out;
}

/** A path or a file:// address as the path it names; null for any other address. */
function diskPath(url: string): string | null {
  return url.startsWith('/') || url.startsWith('file://') ? url.replace(/^file:\/\//, '') : null;
}

async function sourceBytes(url: string | Blob): Promise<ArrayBuffer> {
  if (url instanceof Blob) return url.arrayBuffer();
  const path = diskPath(url);
  if (path) {
    try {
      const r = await fetch(toAssetUrl(path));
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return await r.arrayBuffer();
    } catch (e) {
      if (!isDesktopApp()) throw e;
      return toBytes(await invokeCommand('read_file_bytes', { filePath: path })).buffer;
    }
  }
  const r = await fetch(url);
  if (!r.ok) throw new Error('HTTP ' + r.status);
  return r.arrayBuffer();
}

// FFmpeg's words for a file without a sound track
const NO_SOUND = /matches no streams|does not contain any stream/i;

/**
 * A local video file's first sound track, taken out by FFmpeg into a WAV in
 * `folder`: the page then reads the sound alone, not the whole video. Null
 * when the file has no sound; undefined when FFmpeg could not say (the page
 * reads the file itself).
 */
async function videoSoundBytes(path: string, folder: string, n: number): Promise<ArrayBuffer | null | undefined> {
  const wav = folder + '/.fen_temp_sound_' + Date.now() + '_' + n + '.wav';
  try {
    const run = await runFfmpegCommand(['-y', '-v', 'error', '-i', path, '-map', '0:a:0', '-vn', '-c:a', 'pcm_f32le', wav]);
    if (!run.success) return NO_SOUND.test(run.stderr ?? '') ? null : undefined;
    return await sourceBytes(wav);
  } catch {
    return undefined;
  } finally {
    await emptyFile(wav);
  }
}

/** A source's bytes; a local video's sound through FFmpeg when `soundFolder` is given. Null: nothing to decode. */
async function mixSourceBytes(s: MixSource, soundFolder: string | undefined, n: number): Promise<ArrayBuffer | null> {
  const path = s.video && soundFolder && typeof s.url === 'string' ? (diskPath(s.url) ?? assetUrlToPath(s.url)) : null;
  if (path) {
    const sound = await videoSoundBytes(path, soundFolder!, n);
    if (sound !== undefined) return sound;
  }
  return sourceBytes(s.url);
}

/** Whether the export has sound to mix (a mix may still come out empty when no source decodes). */
export function mixExpected(o: ExportAudioOptions): boolean {
  const master = o.isMuted ? 0 : clamp(o.volume ?? 1, 0, 1);
  return typeof OfflineAudioContext !== 'undefined' && master > 0 && collectMixSources(o).length > 0;
}

/**
 * A 48 kHz stereo mix of the export's sound, or null when there is nothing to
 * mix. With `soundFolder` (the desktop with FFmpeg) the sound of local video
 * files is taken out by FFmpeg into that folder.
 */
export async function mixExportAudio(o: ExportAudioOptions, totalSec: number, soundFolder?: string): Promise<AudioBuffer | null> {
  const master = o.isMuted ? 0 : clamp(o.volume ?? 1, 0, 1);
  if (typeof OfflineAudioContext === 'undefined' || master === 0) return null;
  const sources = collectMixSources(o);
  if (!sources.length) return null;
  const ctx = new OfflineAudioContext(MIX_CHANNELS, Math.max(1, Math.ceil(MIX_SAMPLE_RATE * totalSec)), MIX_SAMPLE_RATE);
  const masterGain = ctx.createGain();
  masterGain.gain.value = master;
  const comp = ctx.createDynamicsCompressor();
  comp.threshold.value = -1;
  comp.knee.value = 40;
  comp.ratio.value = 12;
  comp.attack.value = 0.003;
  comp.release.value = 0.25;
  masterGain.connect(comp).connect(ctx.destination);
  // every source is read and decoded at once; they are laid down in order
  const decoded = new Map<string | Blob, Promise<AudioBuffer | null>>();
  for (const s of sources) {
    if (decoded.has(s.url)) continue;
    decoded.set(
      s.url,
      mixSourceBytes(s, soundFolder, decoded.size)
        .then((bytes) => {
          if (bytes) return ctx.decodeAudioData(bytes);
          console.log('[Export] no sound in', s.url);
          return null;
        })
        .catch((e) => {
          console.warn('[Export] audio source skipped:', typeof s.url === 'string' ? s.url : 'blob', e);
          return null;
        }),
    );
  }
  let placed = 0;
  for (const s of sources) {
    let buffer = await decoded.get(s.url)!;
    if (!buffer) continue;
    const node = ctx.createBufferSource();
    let rate = s.rate ?? 1;
    let offset = s.offset;
    if (rate !== 1 && s.keepPitch && s.duration !== undefined && s.duration > 0) {
      buffer = stretchKeepingPitch(ctx, buffer, offset, rate, s.duration);
      rate = 1;
      offset = 0;
    }
    node.buffer = buffer;
    node.loop = s.loop;
    node.playbackRate.value = rate;
    const gain = ctx.createGain();
    gain.gain.value = s.volume;
    if (s.duck) {
      gain.gain.setValueAtTime(s.volume, 0);
      for (const span of s.duck.spans) {
        gain.gain.setValueAtTime(s.volume * s.duck.level, span.start);
        gain.gain.setValueAtTime(s.volume, span.end);
      }
    }
    node.connect(gain).connect(masterGain);
    const start = Math.max(0, s.start);
    if (s.duration !== undefined && Number.isFinite(s.duration) && s.duration > 0) {
      if (s.loop) node.start(start, offset);
      // the grain is counted in the buffer's own seconds; stop() ends it with the scene either way
      else node.start(start, offset, s.duration * rate);
      node.stop(start + s.duration);
    } else if (offset > 0) {
      node.start(start, offset);
    } else {
      node.start(start);
    }
    placed++;
  }
  if (!placed) return null;
  return ctx.startRendering();
}
