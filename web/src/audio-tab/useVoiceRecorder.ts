'use client';
// The voice-sample recorder: up to 30 seconds from the microphone, kept as a
// real WAV (the recorder itself gives WebM/Opus or MP4).
import { useCallback, useEffect, useRef, useState } from 'react';
import { encodeWavBlob } from '@/export/wav';

export const RECORD_LIMIT_SECONDS = 30;

export interface VoiceRecording {
  blob: Blob;
  seconds: number;
}

/** The recorder's chunks as 16-bit PCM WAV; the recorded blob itself when it cannot be decoded. */
async function toWav(recorded: Blob): Promise<Blob> {
  const Ctx = window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Ctx) return recorded;
  const ctx = new Ctx();
  try {
    const decoded = await ctx.decodeAudioData(await recorded.arrayBuffer());
    return encodeWavBlob(decoded);
  } finally {
    void ctx.close().catch(() => {});
  }
}

export function useVoiceRecorder(onError: (message: string) => void) {
  const [recording, setRecording] = useState(false);
  const [seconds, setSeconds] = useState(0);
  const [sample, setSample] = useState<VoiceRecording | null>(null);
  const recorder = useRef<MediaRecorder | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const ticks = useRef(0);
  const alive = useRef(true);

  const release = useCallback(() => {
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
    stream.current?.getTracks().forEach((t) => t.stop());
    stream.current = null;
  }, []);

  const stop = useCallback(() => {
    const r = recorder.current;
    recorder.current = null;
    if (r && r.state !== 'inactive') r.stop();
    release();
    setRecording(false);
  }, [release]);

  const start = useCallback(async () => {
    stop();
    setSample(null);
    let media: MediaStream;
    try {
      media = await navigator.mediaDevices.getUserMedia({ audio: true });
    } catch (e) {
      onError(e instanceof Error ? e.message : String(e));
      return;
    }
    if (!alive.current) {
      media.getTracks().forEach((t) => t.stop());
      return;
    }
    const r = new MediaRecorder(media);
    const chunks: Blob[] = [];
    r.ondataavailable = (ev) => {
      if (ev.data && ev.data.size > 0) chunks.push(ev.data);
    };
    r.onstop = () => {
      const taken = ticks.current;
      const recorded = new Blob(chunks, { type: r.mimeType || 'audio/webm' });
      void toWav(recorded)
        .catch(() => recorded)
        .then((blob) => {
          if (alive.current) setSample({ blob, seconds: taken });
        });
    };
    recorder.current = r;
    stream.current = media;
    ticks.current = 0;
    setSeconds(0);
    setRecording(true);
    // chunks every second, so a recording stopped at any moment keeps what it heard
    r.start(1_000);
    timer.current = setInterval(() => {
      // the first tick after the counter has shown 30 stops the recording
      if (ticks.current >= RECORD_LIMIT_SECONDS) {
        stop();
        return;
      }
      ticks.current += 1;
      setSeconds(ticks.current);
    }, 1_000);
  }, [onError, stop]);

  // leaving the tab stops the recorder and the microphone, not only the counter
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      const r = recorder.current;
      recorder.current = null;
      if (r && r.state !== 'inactive') r.stop();
      release();
    };
  }, [release]);

  return { recording, seconds, sample, start, stop, drop: () => setSample(null) };
}
