/* eslint-disable react-hooks/refs -- the clock loop reads the latest props and state from refs written during render, so it never restarts on a re-render */
'use client';
// The playback engine's provider: owns the clock and the mixer, runs the
// play loop on animation frames, and offers transport and volumes to editors.
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { PlaybackClockManager } from './clock';
import { RemotionContext, TimingContext, compositionSize } from './context';
import type { AspectRatio, RemotionContextValue, TimingContextValue } from './context';
import { resolveMediaSrc } from './media-src';
import { AudioMixerEngine } from './mixer';
import { playbackSnapshotStore } from './snapshot-store';
import type { PlaybackSnapshotStore } from './snapshot-store';

const TAG = '[RemotionEngine]';

export const VOICE_TRACK_ID = 'track_voice_main';
export const BGM_TRACK_ID = 'track_bgm_main';
export const SCENE_VIDEO_TRACK_ID = 'scene_video_main';

/** A voice length given by the editor is kept when the decoded one is this close. */
const VOICE_LENGTH_TOLERANCE_SEC = 0.05;
const PERIODIC_SYNC_MS = 500;

export interface CustomAudioTrack {
  id?: string;
  url?: string;
  src?: string;
  type?: string;
  volume?: number;
  start_sec?: number;
  startTime?: number;
  duration_sec?: number;
  duration?: number;
  offset_sec?: number;
  is_loop?: boolean;
  muted?: boolean;
}

export interface RemotionPlayerProviderProps {
  children?: ReactNode;
  fps?: number;
  durationInFrames?: number;
  audioSrc?: string;
  initialBgColor?: string;
  initialAspectRatio?: AspectRatio;
  bgmAudioSrc?: string | null;
  initialBgmVolume?: number;
  initialBgmStartSec?: number;
  initialBgmDurationSec?: number | null;
  initialVoiceVolume?: number;
  customAudioTracks?: CustomAudioTrack[];
  /** The store the playhead is published to (the page's one store unless a test gives its own). */
  snapshotStore?: PlaybackSnapshotStore;
}

const EMPTY_TRACKS: CustomAudioTrack[] = [];

function clamp(value: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, Number.isFinite(value) ? value : lo));
}

function positive(value: number | null | undefined): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined;
}

interface NormalisedTrack {
  id: string;
  src: string;
  type: string;
  volume: number;
  startSec: number;
  durationSec?: number;
  offsetSec: number;
  isLoop: boolean;
  muted: boolean;
}

function normaliseTracks(items: CustomAudioTrack[]): NormalisedTrack[] {
  const out: NormalisedTrack[] = [];
  for (const item of items) {
    if (!item?.id || item.id === BGM_TRACK_ID) continue;
    const src = resolveMediaSrc(item.url ?? item.src);
    if (!src) continue;
    out.push({
      id: item.id,
      src,
      type: item.type || 'sfx',
      volume: item.volume ?? 1,
      startSec: item.start_sec ?? item.startTime ?? 0,
      durationSec: positive(item.duration_sec ?? item.duration),
      offsetSec: item.offset_sec ?? 0,
      isLoop: !!item.is_loop,
      muted: !!item.muted,
    });
  }
  return out;
}

export function RemotionPlayerProvider({
  children,
  fps: fpsProp = 30,
  durationInFrames: durationProp = 300,
  audioSrc: audioSrcProp = '',
  initialBgColor = '#FAF7EF',
  initialAspectRatio = '9:16',
  bgmAudioSrc: bgmProp = null,
  initialBgmVolume = 0.3,
  initialBgmStartSec = 0,
  initialBgmDurationSec = null,
  initialVoiceVolume = 1,
  customAudioTracks = EMPTY_TRACKS,
  snapshotStore = playbackSnapshotStore,
}: RemotionPlayerProviderProps) {
  const fps = fpsProp > 0 ? fpsProp : 30;
  const clockRef = useRef<PlaybackClockManager | null>(null);
  clockRef.current ??= new PlaybackClockManager(fps);
  const clock = clockRef.current;
  const mixerRef = useRef<AudioMixerEngine | null>(null);
  mixerRef.current ??= new AudioMixerEngine();
  const mixer = mixerRef.current;

  const [frame, setFrame] = useState(0);
  const [isPlaying, setIsPlaying] = useState(false);
  const [volume, setVolumeState] = useState(1);
  const [isMuted, setIsMuted] = useState(false);
  const [aspectRatio, setAspectRatio] = useState<AspectRatio>(initialAspectRatio);
  const [bgColor, setBgColor] = useState(initialBgColor);
  const [audioSrc, setAudioSrc] = useState(audioSrcProp);
  const [durationInFrames, setDurationInFramesState] = useState(durationProp);
  const [bgmAudioSrc, setBgmAudioSrc] = useState<string | null>(bgmProp);
  const [bgmVolume, setBgmVolumeState] = useState(initialBgmVolume);
  const [bgmStartSec, setBgmStartSec] = useState(initialBgmStartSec);
  const [bgmDurationSec, setBgmDurationSec] = useState<number | null>(initialBgmDurationSec);
  const [bgmOffsetSec, setBgmOffsetSec] = useState(0);
  const [voiceVolume, setVoiceVolumeState] = useState(initialVoiceVolume);
  const [isVoiceMuted, setIsVoiceMuted] = useState(false);
  const [voiceStartSec, setVoiceStartSec] = useState(0);
  const [voiceDurationSec, setVoiceDurationSec] = useState<number | null>(null);
  const [videoAudioVolume, setVideoAudioVolumeState] = useState(1);
  const [isVideoAudioMuted, setIsVideoAudioMuted] = useState(false);

  // Properties that change later replace the state they seeded.
  useEffect(() => setAudioSrc(audioSrcProp), [audioSrcProp]);
  useEffect(() => setDurationInFramesState(durationProp), [durationProp]);
  useEffect(() => setBgmAudioSrc(bgmProp), [bgmProp]);
  useEffect(() => clock.setFps(fps), [clock, fps]);

  const frameRef = useRef(0);
  frameRef.current = frame;
  const playingRef = useRef(false);
  playingRef.current = isPlaying;

  const voiceSrc = resolveMediaSrc(audioSrc);
  const bgmSrc = resolveMediaSrc(bgmAudioSrc);
  const extraTracks = useMemo(() => normaliseTracks(customAudioTracks), [customAudioTracks]);

  // Voice-over.
  useEffect(() => {
    if (!voiceSrc) {
      mixer.unregisterTrack(VOICE_TRACK_ID);
      clock.setSceneConfig({ audioDurationSec: 0 });
      return;
    }
    let live = true;
    void mixer.fetchAndDecodeAudio(voiceSrc).then((buffer) => {
      if (!live || !buffer) return;
      const decoded = buffer.duration;
      setVoiceDurationSec((given) =>
        given !== null && Math.abs(given - decoded) <= VOICE_LENGTH_TOLERANCE_SEC ? given : decoded,
      );
      clock.setSceneConfig({ hasAudio: true, audioDurationSec: decoded });
    });
    return () => {
      live = false;
    };
  }, [clock, mixer, voiceSrc]);

  useEffect(() => {
    if (!voiceSrc) return;
    mixer.registerTrack({
      id: VOICE_TRACK_ID,
      type: 'voice',
      src: voiceSrc,
      volume: voiceVolume,
      muted: isVoiceMuted,
      startSec: voiceStartSec,
      durationSec: voiceDurationSec ?? undefined,
    });
    // volume and mute follow through updateTrackGain below
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the dependencies listed are the ones that must re-run this effect
  }, [mixer, voiceSrc, voiceStartSec, voiceDurationSec]);

  // Background music.
  useEffect(() => {
    if (!bgmSrc) {
      mixer.unregisterTrack(BGM_TRACK_ID);
      return;
    }
    mixer.registerTrack({
      id: BGM_TRACK_ID,
      type: 'bgm',
      src: bgmSrc,
      volume: bgmVolume,
      muted: isMuted,
      startSec: bgmStartSec,
      durationSec: bgmDurationSec ?? undefined,
      offsetSec: bgmOffsetSec,
      isLoop: false,
    });
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the dependencies listed are the ones that must re-run this effect
  }, [mixer, bgmSrc, bgmStartSec, bgmDurationSec, bgmOffsetSec]);

  // Extra tracks.
  const extraIdsRef = useRef<Set<string>>(new Set());
  useEffect(() => {
    const ids = new Set<string>();
    for (const t of extraTracks) {
      ids.add(t.id);
      mixer.registerTrack(t);
    }
    for (const id of extraIdsRef.current) if (!ids.has(id)) mixer.unregisterTrack(id);
    extraIdsRef.current = ids;
  }, [mixer, extraTracks]);

  // Timeline length.
  const voiceEnd = voiceSrc && voiceDurationSec ? voiceStartSec + voiceDurationSec : 0;
  const bgmEnd = bgmSrc && bgmDurationSec ? bgmStartSec + bgmDurationSec : 0;
  const extraEnd = extraTracks.reduce((end, t) => Math.max(end, t.durationSec ? t.startSec + t.durationSec : 0), 0);
  const [videoDurationSec, setVideoDurationSec] = useState(0);
  const lengthInFrames =
    durationInFrames > 0
      ? durationInFrames
      : Math.max(
          Math.round(videoDurationSec * fps),
          Math.round(extraEnd * fps),
          Math.round(bgmEnd * fps),
          Math.round(voiceEnd * fps),
        );
  const lengthRef = useRef(lengthInFrames);
  lengthRef.current = lengthInFrames;

  // eslint-disable-next-line react-hooks/exhaustive-deps -- the dependencies listed are the ones that must re-run this effect
  useEffect(() => {
    const videoSec = clock.getEffectiveVideoDuration();
    if (videoSec !== videoDurationSec) setVideoDurationSec(videoSec);
    const totalSec = Math.max(durationInFrames / fps, voiceEnd, bgmEnd, extraEnd, videoSec);
    clock.setSceneConfig({
      hasAudio: !!voiceSrc || !!bgmSrc || extraTracks.length > 0,
      audioDurationSec: Math.max(voiceDurationSec ?? 0, extraEnd, bgmEnd),
      voiceStartSec,
      sceneTotalDurationSec: totalSec,
    });
  });

  // Volumes.
  useEffect(() => mixer.setMasterGain(volume, isMuted), [mixer, volume, isMuted]);
  useEffect(() => mixer.updateTrackGain(VOICE_TRACK_ID, voiceVolume, isVoiceMuted), [mixer, voiceVolume, isVoiceMuted, voiceSrc]);
  useEffect(() => mixer.updateTrackGain(BGM_TRACK_ID, bgmVolume, isMuted), [mixer, bgmVolume, isMuted, bgmSrc]);
  useEffect(
    () => mixer.updateAllTracksOfType('video', videoAudioVolume, isVideoAudioMuted || videoAudioVolume === 0),
    [mixer, videoAudioVolume, isVideoAudioMuted],
  );

  const publish = useCallback(
    (currentSec: number, frameNow: number, playing: boolean) => {
      const length = lengthRef.current;
      snapshotStore.setState({
        currentSec,
        frame: frameNow,
        fps: clock.fps,
        durationInFrames: length,
        durationSec: length / clock.fps,
        isPlaying: playing,
      });
    },
    [clock, snapshotStore],
  );

  // The play loop.
  useEffect(() => {
    if (!isPlaying) return;
    let handle = 0;
    let lastSync = performance.now();
    const step = (now: number) => {
      const video = mixer.getActivePlayingVideo(clock.getCurrentSec());
      if (video) clock.syncToVideoTime(mixer.timelineSecOf(video));
      const snap = clock.tick();
      const length = lengthRef.current;
      if (snap.frame >= length || !clock.isPlaying) {
        // the clock stops itself at its end, which is the composition's end too
        const end = Math.min(snap.frame, length);
        frameRef.current = end;
        setFrame(end);
        clock.pause('Composition end reached');
        // the playhead rests exactly on the end frame
        clock.seek(end / clock.fps);
        mixer.pauseAll();
        playingRef.current = false;
        setIsPlaying(false);
        publish(end / clock.fps, end, false);
        console.log(`${TAG} Composition end reached at frame ${end}`);
        return;
      }
      if (snap.frame !== frameRef.current) {
        frameRef.current = snap.frame;
        setFrame(snap.frame);
      }
      publish(snap.localSec, snap.frame, true);
      if (now - lastSync > PERIODIC_SYNC_MS) {
        lastSync = now;
        mixer.syncPlayhead(snap.localSec, true);
      }
      handle = requestAnimationFrame(step);
    };
    handle = requestAnimationFrame(step);
    return () => {
      cancelAnimationFrame(handle);
      clock.pause('Playback stopped');
    };
  }, [isPlaying, clock, mixer, publish]);

  const play = useCallback(() => {
    const length = lengthRef.current;
    const startFrame = frameRef.current >= length ? 0 : frameRef.current;
    const sec = startFrame / clock.fps;
    if (startFrame !== frameRef.current) {
      frameRef.current = startFrame;
      setFrame(startFrame);
    }
    clock.startPlay(sec);
    void mixer.playAll(sec);
    playingRef.current = true;
    setIsPlaying(true);
    publish(sec, startFrame, true);
  }, [clock, mixer, publish]);

  const pause = useCallback(
    (reason?: string) => {
      clock.pause(reason);
      mixer.pauseAll();
      playingRef.current = false;
      setIsPlaying(false);
      publish(clock.getCurrentSec(), frameRef.current, false);
    },
    [clock, mixer, publish],
  );

  const togglePlay = useCallback(() => (playingRef.current ? pause() : play()), [play, pause]);

  const seekTo = useCallback(
    (target: number) => {
      const limit = Math.max(durationInFrames, lengthRef.current);
      const f = Math.round(clamp(target, 0, limit));
      const sec = f / clock.fps;
      frameRef.current = f;
      setFrame(f);
      clock.seek(sec);
      mixer.seekAll(sec, playingRef.current);
      publish(sec, f, playingRef.current);
    },
    [clock, mixer, publish, durationInFrames],
  );

  const seekToSec = useCallback((sec: number) => seekTo(Math.round(sec * clock.fps)), [seekTo, clock]);

  const setVolume = useCallback((v: number) => {
    const next = clamp(v, 0, 1);
    setVolumeState(next);
    setIsMuted(next === 0);
  }, []);
  const setVoiceVolume = useCallback((v: number) => {
    const next = clamp(v, 0, 2);
    setVoiceVolumeState(next);
    if (next > 0) setIsVoiceMuted(false);
  }, []);
  const setBgmVolume = useCallback((v: number) => setBgmVolumeState(clamp(v, 0, 2)), []);
  const setVideoAudioVolume = useCallback((v: number) => setVideoAudioVolumeState(clamp(v, 0, 2)), []);
  const setDurationInFrames = useCallback((frames: number) => setDurationInFramesState(Math.max(0, Math.round(frames))), []);

  useEffect(() => () => mixer.dispose(), [mixer]);

  const { width, height } = compositionSize(aspectRatio);

  const value = useMemo<RemotionContextValue>(
    () => ({
      frame,
      fps,
      durationInFrames: lengthInFrames,
      clockManager: clock,
      audioMixerEngine: mixer,
      setDurationInFrames,
      audioSrc,
      setAudioSrc,
      bgmAudioSrc,
      setBgmAudioSrc,
      bgmVolume,
      setBgmVolume,
      bgmStartSec,
      setBgmStartSec,
      bgmDurationSec,
      setBgmDurationSec,
      bgmOffsetSec,
      setBgmOffsetSec,
      voiceVolume,
      setVoiceVolume,
      isVoiceMuted,
      setIsVoiceMuted,
      voiceStartSec,
      setVoiceStartSec,
      voiceDurationSec,
      setVoiceDurationSec,
      videoAudioVolume,
      setVideoAudioVolume,
      isVideoAudioMuted,
      setIsVideoAudioMuted,
      width,
      height,
      isPlaying,
      play,
      pause,
      togglePlay,
      seekTo,
      seekToSec,
      volume,
      setVolume,
      isMuted,
      setIsMuted,
      aspectRatio,
      setAspectRatio,
      bgColor,
      setBgColor,
    }),
    [
      frame, fps, lengthInFrames, clock, mixer, setDurationInFrames, audioSrc, bgmAudioSrc, bgmVolume, setBgmVolume,
      bgmStartSec, bgmDurationSec, bgmOffsetSec, voiceVolume, setVoiceVolume, isVoiceMuted, voiceStartSec,
      voiceDurationSec, videoAudioVolume, setVideoAudioVolume, isVideoAudioMuted, width, height, isPlaying, play,
      pause, togglePlay, seekTo, seekToSec, volume, setVolume, isMuted, aspectRatio, bgColor,
    ],
  );

  const timing = useMemo<TimingContextValue>(
    () => ({
      frame,
      fps,
      durationInFrames: lengthInFrames,
      width,
      height,
      startFrame: 0,
      compositionDurationInFrames: lengthInFrames,
    }),
    [frame, fps, lengthInFrames, width, height],
  );

  return (
    <RemotionContext.Provider value={value}>
      <TimingContext.Provider value={timing}>{children}</TimingContext.Provider>
    </RemotionContext.Provider>
  );
}

export function useRemotion(): RemotionContextValue {
  const value = useContext(RemotionContext);
  if (!value) throw new Error('useRemotion must be used within RemotionPlayerProvider');
  return value;
}
