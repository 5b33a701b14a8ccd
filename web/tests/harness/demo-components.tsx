'use client';
// Small screens that exist only for tests of shared pieces (dialog stack, shell events).
import { useState } from 'react';
import { useShellEvent } from '@/events';
import { Modal } from '@/ui/Modal';
import { AudioStepControls, type AudioStepValue, type SavedVoice } from '@/audio-step/AudioStepControls';

/** A page button and two stacked dialogs, each with two buttons. */
export function ModalStackDemo({ onCloseOuter, onCloseInner }: { onCloseOuter?: () => void; onCloseInner?: () => void }) {
  const [outer, setOuter] = useState(true);
  const [inner, setInner] = useState(false);
  return (
    <div>
      <button type="button" data-testid="page-button">page</button>
      <Modal isOpen={outer} onClose={() => (setOuter(false), onCloseOuter?.())} labelledBy="outer-title">
        <h2 id="outer-title">outer</h2>
        <button type="button" data-testid="outer-a" onClick={() => setInner(true)}>open inner</button>
        <button type="button" data-testid="outer-b">outer b</button>
        <Modal isOpen={inner} onClose={() => (setInner(false), onCloseInner?.())} labelledBy="inner-title">
          <h2 id="inner-title">inner</h2>
          <button type="button" data-testid="inner-a">inner a</button>
          <button type="button" data-testid="inner-b">inner b</button>
        </Modal>
      </Modal>
    </div>
  );
}

/** Shows the payloads of a shell event it listens to while mounted. */
export function ShellEventProbe({ onPayload }: { onPayload?: (payload: unknown) => void }) {
  useShellEvent('whisper-download-progress', (payload) => onPayload?.(payload));
  return <p data-testid="shell-event-probe">listening</p>;
}

/** The wizard's audio controls over their own state, reporting each change. */
export function AudioStepControlsDemo({ initial, savedVoices, onState }: { initial: AudioStepValue; savedVoices?: SavedVoice[]; onState?: (v: AudioStepValue) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <AudioStepControls
      value={value}
      savedVoices={savedVoices}
      onChange={(patch) => {
        const next = { ...value, ...patch };
        setValue(next);
        onState?.(next);
      }}
    />
  );
}
