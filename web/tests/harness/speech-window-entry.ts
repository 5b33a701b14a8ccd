// The speech and chat-model roads for the real studio window (tests/web/speech_window_test.py).
import { fennickMount } from './component-mount';
import * as speech from '@/speech';
import * as chatScenes from '@/chat-scenes';
import * as sceneRuntime from '@/scene-runtime';
import * as checks from './speech-checks';
(window as unknown as Record<string, unknown>).fennickMount = fennickMount;
(window as unknown as Record<string, unknown>).fennickSpeech = speech;
(window as unknown as Record<string, unknown>).fennickChatScenes = chatScenes;
(window as unknown as Record<string, unknown>).fennickSceneRuntime = sceneRuntime;
(window as unknown as Record<string, unknown>).fennickSpeechChecks = checks;
