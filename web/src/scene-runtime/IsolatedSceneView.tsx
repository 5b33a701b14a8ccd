'use client';
// A code scene shown in the preview: its sandboxed frame laid out at the design
// size, driven by the playback clock over the frame's private channel.
import { useContext, useEffect, useRef, useState } from 'react';
import { RemotionContext, TimingContext } from '@/playback/context';
import { SceneFrameConnection } from './host';
import type { FrameSceneConfig } from './protocol';

export interface IsolatedSceneViewProps {
  code: string;
  config: FrameSceneConfig;
  /** Called once the frame answered: false when the code gave no component or the frame did not start (the caller falls back). */
  onLoaded?: (ok: boolean, frameAnswered: boolean) => void;
}

export function IsolatedSceneView({ code, config, onLoaded }: IsolatedSceneViewProps) {
  const ref = useRef<HTMLIFrameElement | null>(null);
  const conn = useRef<SceneFrameConnection | null>(null);
  const timing = useContext(TimingContext);
  const engine = useContext(RemotionContext);
  const frame = timing?.frame ?? 0;
  const isPlaying = engine?.isPlaying ?? false;
  const [loaded, setLoaded] = useState(false);
  const loadedCb = useRef(onLoaded);
  useEffect(() => {
    loadedCb.current = onLoaded;
  });
  const configKey = JSON.stringify(config);

  useEffect(() => {
    const iframe = ref.current;
    if (!iframe) return;
    const c = new SceneFrameConnection(iframe);
    conn.current = c;
    let live = true;
    c.events.onLost = () => {
      if (!live) return;
      setLoaded(false);
      loadedCb.current?.(false, true);
    };
    c.loadScene(code, JSON.parse(configKey) as FrameSceneConfig).then(({ ok, answered }) => {
      if (!live) return;
      setLoaded(ok);
      loadedCb.current?.(ok, answered);
    });
    return () => {
      live = false;
      c.close();
      conn.current = null;
      setLoaded(false);
    };
  }, [code, configKey]);

  useEffect(() => {
    if (loaded) conn.current?.show(frame, isPlaying);
  }, [loaded, frame, isPlaying]);

  return (
    <iframe
      // the frame document is chosen by the connection; a new element per code
      key={code + configKey}
      ref={ref}
      aria-hidden="true"
      tabIndex={-1}
      style={{ width: config.width, height: config.height, border: 0, display: 'block', background: 'transparent', pointerEvents: 'none' }}
    />
  );
}
