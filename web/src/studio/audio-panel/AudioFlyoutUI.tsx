'use client';
// The studio's audio panel: scene video sound, voice-over, AI dubbing,
// background music and extra clips. Values come from the studio; the panel
// keeps only the dubbing dialog's state and the dub preview.
import { useEffect, useRef, useState } from 'react';
import { fennickService } from '@/cloud/service';
import { resolveMediaSrc } from '@/playback/media-src';
import { Chip, Chips, Section, Slider, pct } from '../inspector/controls';
import type { StudioScene } from '../inspector/types';
import type { DubApplied } from '../drawer/rules';
import { BUILT_IN_LANGUAGES, FALLBACK_VOICES, dubRequest, fetchableVoiceUrl, readLanguages, type DubLanguage } from './dubbing';

export interface VoiceTrackEntry {
  id: string;
  url: string;
  flag?: string;
  label?: string;
}

export interface AudioClip {
  id: string;
  name?: string;
  start_sec?: number;
  duration_sec?: number;
  volume?: number;
  muted?: boolean;
}

export interface AudioFlyoutUIProps {
  onClose: () => void;
  voiceTracks?: VoiceTrackEntry[];
  selectedExportAudioUrl?: string;
  voiceUrl?: string;
  voiceDuration?: number;
  bgmUrl?: string;
  bgmTitle?: string;
  bgmOffset?: number;
  bgmDuration?: number;
  videoVolume?: number;
  videoMuted?: boolean;
  voiceVolume?: number;
  voiceMuted?: boolean;
  bgmVolume?: number;
  dubbedVolume?: number;
  clips?: AudioClip[];
  scenes: StudioScene[];
  projectId?: string;
  project?: Record<string, unknown>;
  segments?: unknown[];
  dubbedUrl?: string;
  originalAudio?: { mode: 'original' | 'optimized'; busy?: boolean; done?: boolean };
  onVideoVolume?: (v: number) => void;
  onVideoMuted?: (muted: boolean) => void;
  onVoiceUpload?: (file: File) => void;
  onVoiceRemove?: () => void;
  /** `retime` re-times the animation timeline to the chosen voice. */
  onSelectVoiceTrack?: (track: VoiceTrackEntry, retime: boolean) => void;
  onVoiceVolume?: (v: number) => void;
  onVoiceMuted?: (muted: boolean) => void;
  onApplyDub?: (dub: DubApplied) => void;
  onRemoveDub?: () => void;
  onDubbedVolume?: (v: number) => void;
  onBgmUpload?: (file: File) => void;
  onCustomMusic?: (fileName: string) => void;
  /** Shown as "Thư Viện" when given. */
  onOpenMusicLibrary?: () => void;
  onBgmRemove?: () => void;
  onBgmVolume?: (v: number) => void;
  onBgmOffset?: (sec: number) => void;
  onClipsUpload?: (files: File[]) => void;
  onClipMuted?: (id: string, muted: boolean) => void;
  onClipDuplicate?: (id: string, at: { startTime: number; duration: number }) => void;
  onClipDelete?: (id: string) => void;
  onClipVolume?: (id: string, v: number) => void;
  onProcessOriginalAudio?: () => void;
  onRestoreOriginalAudio?: () => void;
  onOriginalAudioMode?: (mode: 'original' | 'optimized') => void;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

export function hasVideoScenes(scenes: StudioScene[]): boolean {
  return scenes.some((s) => !!s.video_url || !!s.hook_video_url || (typeof s.code === 'string' && (s.code.includes('<video') || s.code.includes('hookVideoUrl'))));
}

/** The line that names an audio file. */
export function fileLine(url: string | undefined, kind: 'voice' | 'bgm'): string {
  if (!url) return kind === 'voice' ? 'Hỗ trợ .mp3, .wav, .m4a, .aac, .ogg' : 'Chọn từ Thư viện hoặc tải file từ máy';
  if (url.startsWith('blob:')) return kind === 'voice' ? '💾 Giọng đọc AI Studio (Đã lưu vào thư mục dự án)' : '💾 Nhạc nền dự án (Đã lưu ổ đĩa)';
  if (url.includes('/media/') || url.startsWith('asset://') || url.startsWith('file://')) {
    // asset URLs carry the whole path as one encoded segment: decode before taking the last one
    let path = url.split(/[?#]/)[0]!;
    try {
      path = decodeURIComponent(path);
    } catch {
      // keep the raw path
    }
    const name = path.split('/').pop() ?? '';
    return '📁 ' + (name || (kind === 'voice' ? 'voice_narration.mp3' : 'bgm_track.mp3')) + ' (Thư mục dự án)';
  }
  return url;
}

function usePreview() {
  const audio = useRef<HTMLAudioElement | null>(null);
  const [playing, setPlaying] = useState<string | null>(null);
  const stop = () => {
    audio.current?.pause();
    audio.current = null;
    setPlaying(null);
  };
  const play = (key: string, url: string, volume = 1) => {
    stop();
    // through the src property, which the shell maps from asset URLs to its media server (the constructor bypasses it)
    const a = new Audio();
    a.src = resolveMediaSrc(url) || url;
    a.volume = Math.min(1, Math.max(0, volume));
    a.onended = () => setPlaying(null);
    audio.current = a;
    setPlaying(key);
    void a.play().catch((e) => {
      console.warn('[Audio] preview failed:', e);
      setPlaying(null);
    });
  };
  useEffect(() => stop, []);
  return { playing, play, stop };
}

function DubOptions({ p, onDone, languages }: { p: AudioFlyoutUIProps; onDone: (url: string, answer: Record<string, unknown>) => void; languages: DubLanguage[] | null }) {
  const [lang, setLang] = useState('en');
  const [voice, setVoice] = useState('af_bella');
  const [mode, setMode] = useState<'clean_voiceover' | 'smart_ambient'>('clean_voiceover');
  const [ducking, setDucking] = useState(0);
  const [sync, setSync] = useState(true);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const list = languages ?? BUILT_IN_LANGUAGES;
  const entry = languages?.find((l) => l.code === lang);
  const voices = entry ? entry.voices : FALLBACK_VOICES;
  const chooseLanguage = (code: string) => {
    setLang(code);
    const l = languages?.find((x) => x.code === code);
    const next = l?.default_voice || l?.voices[0]?.id;
    if (next) setVoice(next);
  };
  const project = rec(p.project);
  const start = async () => {
    setBusy(true);
    setError('');
    setStatus('Đang chuẩn bị dữ liệu phân đoạn âm thanh...');
    try {
      const source = p.voiceUrl || p.selectedExportAudioUrl || str(project.audio_url);
      const segments = (p.segments?.length ? p.segments : null) ?? (Array.isArray(project.whisper_segments) && project.whisper_segments.length ? project.whisper_segments : null) ?? (Array.isArray(project.caption_segments) ? project.caption_segments : []);
      const audioUrl = await fetchableVoiceUrl(source);
      setStatus('Đang dịch thoại qua DeepSeek Flash theo thời lượng câu...');
      const answer = await fennickService.generateDubbedTrack({ ...dubRequest({ audioUrl, segments, language: lang, voice, mode, ducking, projectId: p.projectId ?? (str(project.id) || undefined) }) });
      const url = str(answer.dubbed_audio_url);
      if (!answer.success || !url) throw new Error('Máy chủ không trả về tệp âm thanh lồng tiếng.');
      onDone(url, answer);
      p.onApplyDub?.({
        dubbedAudioUrl: url,
        dubbedSegments: Array.isArray(answer.segments) ? answer.segments : [],
        targetLang: str(answer.target_language) || lang,
        targetVoice: str(answer.target_voice) || voice,
        dubbingMode: mode,
        syncSubtitle: sync,
        duckingVolume: mode === 'smart_ambient' ? ducking : undefined,
      });
      setStatus('');
    } catch (e) {
      console.error('Audio dubbing error:', e);
      setError(e instanceof Error && e.message ? e.message : 'Không thể tạo bản lồng tiếng AI.');
      setStatus('');
    } finally {
      setBusy(false);
    }
  };
  const langName = list.find((l) => l.code === lang)?.name ?? lang;
  return (
    <div className="space-y-2 rounded-lg border border-white/10 p-2" data-testid="dub-options">
      <div className="text-xs font-bold">Cấu Hình Lồng Tiếng AI (Audio Dubbing)</div>
      <select aria-label="Ngôn ngữ lồng tiếng" className="w-full rounded bg-slate-900 p-1 text-xs" value={lang} onChange={(e) => chooseLanguage(e.target.value)}>
        {list.map((l) => <option key={l.code} value={l.code}>{l.name}</option>)}
      </select>
      <select aria-label="Giọng lồng tiếng" className="w-full rounded bg-slate-900 p-1 text-xs" value={voice} onChange={(e) => setVoice(e.target.value)}>
        {!voices.some((v) => v.id === voice) && <option value={voice}>{voice}</option>}
        {voices.map((v) => <option key={v.id} value={v.id}>{v.name + ('gender' in v && v.gender ? ` (${/^f|nữ/i.test(String(v.gender)) ? 'Nữ' : 'Nam'})` : '')}</option>)}
      </select>
      <Chips>
        <Chip active={mode === 'clean_voiceover'} onClick={() => setMode('clean_voiceover')}>clean_voiceover</Chip>
        <Chip active={mode === 'smart_ambient'} onClick={() => setMode('smart_ambient')}>smart_ambient</Chip>
      </Chips>
      {mode === 'smart_ambient' && (
        <Slider label="Tiếng gốc khi lời thoại mới đang phát:" value={ducking} min={0} max={0.2} step={0.05} shown={ducking === 0 ? '0% (Tắt hẳn tiếng gốc)' : pct(ducking)} onChange={setDucking} />
      )}
      <label className="flex items-center gap-2 text-[11px]">
        <input type="checkbox" checked={sync} onChange={(e) => setSync(e.target.checked)} />
        Tự động đồng bộ Subtitle trên màn hình theo ngôn ngữ lồng tiếng mới
      </label>
      <button type="button" disabled={busy} onClick={() => void start()} className="w-full rounded-lg bg-orange-500 p-2 text-xs font-bold text-white disabled:opacity-50">
        {`Bắt Đầu Lồng Tiếng Bằng AI (${langName})`}
      </button>
      {status && <p role="status" className="text-[11px] text-sky-300">{status}</p>}
      {error && <p role="alert" className="text-[11px] text-rose-400">{error}</p>}
    </div>
  );
}

export function AudioFlyoutUI(p: AudioFlyoutUIProps) {
  const project = rec(p.project);
  const [dubUrl, setDubUrl] = useState<string>(() => p.dubbedUrl || str(project.dubbed_audio_url));
  const [dubMeta, setDubMeta] = useState<Record<string, unknown>>(() => rec(project.dubbed_meta));
  const [dubVolume, setDubVolume] = useState<number>(() => p.dubbedVolume ?? (typeof project.dubbed_volume === 'number' ? project.dubbed_volume : 1));
  const [options, setOptions] = useState(false);
  const [languages, setLanguages] = useState<DubLanguage[] | null>(null);
  const preview = usePreview();
  useEffect(() => {
    let live = true;
    fennickService
      .getDubbingLanguages()
      .then((a) => live && setLanguages(readLanguages(a)))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  const video = hasVideoScenes(p.scenes);
  const videoVolume = p.videoVolume ?? 1;
  const voiceVolume = p.voiceVolume ?? 1;
  const bgmVolume = p.bgmVolume ?? 0.35;
  const lang = str(dubMeta.target_language);
  const mode = str(dubMeta.dubbing_mode);
  const clips = p.clips ?? [];
  const bgmMax = Math.max(10, Math.floor(p.bgmDuration || 180));
  return (
    <div className="flex h-full flex-col text-white" data-testid="audio-flyout">
      <header className="flex items-center justify-between border-b border-white/10 p-3">
        <div>
          <h3 className="text-sm font-bold">Quản Lý Âm Thanh & Audio Tracks</h3>
          <p className="text-[11px] text-slate-400">Voiceover, BGM & Original Video Audio Mixer</p>
        </div>
        <button type="button" aria-label="Đóng" className="rounded p-1 text-slate-400 hover:bg-white/10" onClick={p.onClose}>✕</button>
      </header>
      <div className="flex-1 space-y-3 overflow-y-auto p-3">
        {video && (
          <Section title="🎬 Âm thanh gốc video" right={videoVolume > 1 && !p.videoMuted ? <span className="text-[10px] text-amber-300">{`x${videoVolume} Boost`}</span> : undefined}>
            <Chip active={!p.videoMuted} onClick={() => p.onVideoMuted?.(!p.videoMuted)}>{p.videoMuted ? '🔇 Đã Tắt Tiếng Gốc' : '🔊 Bật Tiếng Gốc'}</Chip>
            <Slider label="Âm lượng video" value={p.videoMuted ? 0 : videoVolume} min={0} max={2} step={0.05} shown={pct(p.videoMuted ? 0 : videoVolume)} onChange={(v) => p.onVideoVolume?.(v)} />
            <Chips>{([['0%', 0], ['100% (Gốc)', 1], ['200% (x2 Boost)', 2]] as const).map(([l, v]) => <Chip key={l} onClick={() => p.onVideoVolume?.(v)}>{l}</Chip>)}</Chips>
          </Section>
        )}
        <Section title="🎙️ Giọng Đọc / Lời Thoại (Voiceover Track)" right={<span className="text-[10px] text-slate-400">{p.voiceDuration ? p.voiceDuration.toFixed(1) + 's' : 'Active'}</span>}>
          <p className="break-all text-[11px] text-slate-300" data-testid="voice-line">{fileLine(p.voiceUrl, 'voice')}</p>
          <Chips>
            <label className="cursor-pointer rounded-lg border border-white/10 bg-white/5 px-2 py-1 text-[11px] font-semibold">
              {p.voiceUrl ? 'Đổi File Giọng' : 'Tải File Giọng (.mp3)'}
              <input type="file" accept="audio/*,video/*" className="sr-only" onChange={(e) => { const f = e.target.files?.[0]; if (f) p.onVoiceUpload?.(f); e.target.value = ''; }} />
            </label>
            <Chip disabled={!p.voiceUrl} onClick={() => p.onVoiceRemove?.()}>Xoá Giọng Đọc</Chip>
          </Chips>
          {(p.voiceTracks?.length ?? 0) > 0 && (
            <div className="space-y-1">
              <p className="text-[11px] text-slate-400">{`Giọng AI có sẵn trong dự án (${p.voiceTracks!.length}):`}</p>
              {p.voiceTracks!.map((track) => {
                const selected = track.url === (p.selectedExportAudioUrl || p.voiceUrl);
                return (
                  <div key={track.id} className={`flex items-center gap-1 rounded border px-2 py-1 text-[11px] ${selected ? 'border-orange-400' : 'border-white/10'}`}>
                    <button type="button" className="flex-1 text-left" onClick={() => p.onSelectVoiceTrack?.(track, false)}>{`${track.flag ?? '🎙️'} ${track.label ?? track.id}`}</button>
                    <Chip onClick={() => (preview.playing === track.id ? preview.stop() : preview.play(track.id, track.url))}>{preview.playing === track.id ? 'Dừng phát' : 'Nghe thử'}</Chip>
                    {selected ? <span className="text-orange-300">Đang chọn</span> : <Chip onClick={() => p.onSelectVoiceTrack?.(track, true)}>Dùng</Chip>}
                  </div>
                );
              })}
            </div>
          )}
          <div className="flex items-end gap-1">
            <div className="flex-1"><Slider label="Âm lượng giọng" value={voiceVolume} min={0} max={2} step={0.05} shown={pct(voiceVolume)} onChange={(v) => p.onVoiceVolume?.(v)} /></div>
            <Chip active={!!p.voiceMuted} onClick={() => p.onVoiceMuted?.(!p.voiceMuted)}>{p.voiceMuted ? 'Đã tắt' : 'Tắt'}</Chip>
          </div>
        </Section>
        <Section title="Bản Lồng Tiếng AI (AI Audio Dubbing)">
          {dubUrl ? (
            <div className="space-y-2" data-testid="dub-current">
              <p className="text-xs">{`${lang === 'en' ? '🇺🇸' : lang === 'ja' ? '🇯🇵' : '🌐'} Bản lồng tiếng ${lang ? lang.toUpperCase() : 'AI'} (${str(dubMeta.target_voice) || 'Neural'})`}</p>
              <p className="text-[11px] text-slate-400">{mode === 'smart_ambient' ? '🎬 Kịch bản 2: Giữ âm thanh gốc không thoại (Smart Ambient)' : '🎯 Kịch bản 1: Tách bạch giọng đọc (Clean Voiceover)'}</p>
              <Chip onClick={() => (preview.playing === 'dub' ? preview.stop() : preview.play('dub', dubUrl, Math.min(1, dubVolume)))}>{preview.playing === 'dub' ? 'Dừng phát' : 'Nghe thử'}</Chip>
              <Slider label="1. Âm lượng Giọng Gốc (Original Voice):" value={Math.min(1, voiceVolume)} min={0} max={1} step={0.05} shown={pct(voiceVolume)} onChange={(v) => p.onVoiceVolume?.(v)} />
              <Chips>{([['0% (Tắt gốc)', 0], ['10% (Giọng gốc mờ phía sau)', 0.1], ['100% (Gốc)', 1]] as const).map(([l, v]) => <Chip key={l} onClick={() => p.onVoiceVolume?.(v)}>{l}</Chip>)}</Chips>
              <Slider label="2. Âm lượng Lồng Tiếng AI (Dubbed Voice):" value={dubVolume} min={0} max={2} step={0.05} shown={pct(dubVolume)} onChange={(v) => { setDubVolume(v); p.onDubbedVolume?.(v); }} />
              <Chips>{([['0%', 0], ['100% (Chuẩn)', 1], ['150% (Boost)', 1.5]] as const).map(([l, v]) => <Chip key={l} onClick={() => { setDubVolume(v); p.onDubbedVolume?.(v); }}>{l}</Chip>)}</Chips>
              <Chips>
                <Chip onClick={() => setOptions(true)}>Đổi Ngôn Ngữ / Tạo Lại</Chip>
                <Chip onClick={() => { preview.stop(); setDubUrl(''); setDubMeta({}); p.onRemoveDub?.(); }}>Xoá Lồng Tiếng</Chip>
              </Chips>
            </div>
          ) : (
            <div className="space-y-2">
              <p className="text-[11px] text-slate-400">Chưa có bản lồng tiếng AI</p>
              <Chip onClick={() => setOptions(true)}>+ Tạo Lồng Tiếng</Chip>
            </div>
          )}
          {options && <DubOptions p={p} languages={languages} onDone={(url, answer) => { setDubUrl(url); setDubMeta(answer); setOptions(false); }} />}
        </Section>
        <Section title="🎵 Nhạc Nền (Background Music - BGM)">
          <p className="text-xs">{p.bgmTitle ? '🎶 ' + p.bgmTitle : p.bgmUrl ? 'Nhạc nền tùy biến' : 'Chưa có nhạc nền'}</p>
          <p className="break-all text-[11px] text-slate-400">{fileLine(p.bgmUrl, 'bgm')}</p>
          <Chips>
            <label className="cursor-pointer rounded-lg border border-white/10 bg-white/5 px-2 py-1 text-[11px] font-semibold">
              Tải BGM
              <input type="file" accept="audio/*" className="sr-only" onChange={(e) => { const f = e.target.files?.[0]; if (f && p.onBgmUpload) p.onBgmUpload(f);
              else if (f) p.onCustomMusic?.(f.name); e.target.value = ''; }} />
            </label>
            {p.onOpenMusicLibrary && <Chip onClick={p.onOpenMusicLibrary}>Thư Viện</Chip>}
            <Chip disabled={!p.bgmUrl} onClick={() => p.onBgmRemove?.()}>Xoá BGM</Chip>
          </Chips>
          <Slider label="Âm lượng nhạc nền" value={bgmVolume} min={0} max={2} step={0.05} shown={pct(bgmVolume)} onChange={(v) => p.onBgmVolume?.(v)} />
          <Chips>{([['0%', 0], ['35% (Chuẩn BGM)', 0.35], ['100% (Gốc)', 1], ['200% Boost', 2]] as const).map(([l, v]) => <Chip key={l} onClick={() => p.onBgmVolume?.(v)}>{l}</Chip>)}</Chips>
          {p.bgmUrl && <Slider label="Tua đoạn nhạc (Audio Slip)" value={Math.round(p.bgmOffset ?? 0)} min={0} max={bgmMax} shown={Math.round(p.bgmOffset ?? 0) + 's'} onChange={(v) => p.onBgmOffset?.(Math.round(v))} />}
        </Section>
        <Section title="🎧 Nhiều Bản Âm Thanh (Multi-Audio & SFX Tracks)" right={<span className="text-[10px] text-slate-400">{clips.length} clip(s)</span>}>
          <label className="block cursor-pointer rounded-lg border border-dashed border-white/20 p-2 text-center text-[11px]">
            + Tải Lên Nhiều File Âm Thanh (Multi-Audio)
            <input type="file" multiple accept="audio/*,video/*" className="sr-only" onChange={(e) => { const fs = [...(e.target.files ?? [])]; if (fs.length) p.onClipsUpload?.(fs); e.target.value = ''; }} />
          </label>
          {clips.length === 0 ? <p className="text-[11px] text-slate-400">Chưa có clip âm thanh phụ nào</p> : clips.map((c, i) => {
            const start = c.start_sec ?? 0;
            const dur = c.duration_sec ?? 5;
            const vol = c.volume ?? 1;
            return (
              <div key={c.id} className="space-y-1 rounded border border-white/10 p-2 text-[11px]">
                <div className="font-semibold">{c.name || 'Audio Clip ' + (i + 1)}</div>
                <div className="text-slate-400">{`⏱️ ${start.toFixed(1)}s ➔ ${(start + dur).toFixed(1)}s (${dur.toFixed(1)}s)`}</div>
                <Chips>
                  <Chip active={!!c.muted} onClick={() => p.onClipMuted?.(c.id, !c.muted)}>{c.muted ? '🔇' : '🔊'}</Chip>
                  <Chip onClick={() => p.onClipDuplicate?.(c.id, { startTime: start, duration: dur })}>Nhân bản</Chip>
                  <Chip onClick={() => p.onClipDelete?.(c.id)}>Xoá</Chip>
                </Chips>
                <Slider label="Âm lượng clip" value={vol} min={0} max={2} step={0.05} shown={pct(vol)} onChange={(v) => { p.onClipVolume?.(c.id, v); if (c.muted) p.onClipMuted?.(c.id, false); }} />
              </div>
            );
          })}
        </Section>
        {video && (
          <Section title="⚡ Xử lý âm thanh gốc">
            <Chip disabled={!!p.originalAudio?.busy || (!p.voiceUrl && !video)} onClick={() => p.onProcessOriginalAudio?.()}>Tối ưu âm thanh gốc (AI DSP)</Chip>
            {p.originalAudio?.done && (
              <Chips>
                <Chip onClick={() => p.onRestoreOriginalAudio?.()}>Khôi phục</Chip>
                <Chip active={p.originalAudio.mode === 'original'} onClick={() => p.onOriginalAudioMode?.('original')}>🎬 Chế độ A: Gốc (100%)</Chip>
                <Chip active={p.originalAudio.mode === 'optimized'} onClick={() => p.onOriginalAudioMode?.('optimized')}>⚡ Chế độ B: DSP (100%)</Chip>
              </Chips>
            )}
          </Section>
        )}
      </div>
    </div>
  );
}

export default AudioFlyoutUI;
