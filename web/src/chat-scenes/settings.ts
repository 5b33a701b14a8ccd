// The chat-model settings: model and provider in the web view's storage, the
// key in the system's credential store (desktop), else in memory for the
// page's life. The key never reaches web storage or a log line.
import { invokeCommand, isDesktopApp } from '@/desktop/shell';

export interface ChatModelSettings {
  apiKey: string;
  model: string;
  provider: 'anthropic';
}

export const CHAT_MODEL_CONFIG_KEY = 'fennick_claude_byok_config';

export function defaultChatModelSettings(): ChatModelSettings {
  return { apiKey: '', model: 'claude-sonnet-5.5', provider: 'anthropic' };
}

let memoryKey = '';

function storedRecord(): Record<string, unknown> | null {
  try {
    const v = JSON.parse(localStorage.getItem(CHAT_MODEL_CONFIG_KEY) ?? 'null') as unknown;
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function writeRecord(model: string, provider: string): void {
  try {
    localStorage.setItem(CHAT_MODEL_CONFIG_KEY, JSON.stringify({ model, provider }));
  } catch {
    // storage refused: the model choice holds for this page only
  }
}

async function readStoredKey(): Promise<string | null> {
  if (memoryKey) return memoryKey;
  if (!isDesktopApp()) return null;
  try {
    const key = await invokeCommand<string | null>('get_chat_model_key');
    return typeof key === 'string' ? key : null;
  } catch (e) {
    // the failure text of the store carries no key
    console.warn('[ClaudeMotion] Credential store unavailable:', e);
    return null;
  }
}

/** The stored settings; without a text key they count as absent (the defaults). */
export async function loadChatModelSettings(): Promise<ChatModelSettings> {
  const record = storedRecord();
  let key = await readStoredKey();
  // A key an older page left in web storage moves to the credential store.
  if (record && typeof record.apiKey === 'string') {
    if (!key && record.apiKey) {
      key = record.apiKey;
      await saveChatModelSettings({ apiKey: key, model: String(record.model ?? ''), provider: 'anthropic' });
    } else writeRecord(String(record.model ?? ''), 'anthropic');
  }
  if (typeof key !== 'string' || !key) return defaultChatModelSettings();
  const model = record && typeof record.model === 'string' && record.model ? record.model : defaultChatModelSettings().model;
  return { apiKey: key, model, provider: 'anthropic' };
}

export interface SaveOutcome {
  /** Where the key is: the system's store, or this page's memory. */
  keptIn: 'store' | 'memory';
}

/** Stores the settings; a refusing store leaves the key in memory (said in the outcome). */
export async function saveChatModelSettings(s: ChatModelSettings): Promise<SaveOutcome> {
  writeRecord(s.model || defaultChatModelSettings().model, 'anthropic');
  const key = s.apiKey.trim();
  if (isDesktopApp()) {
    try {
      if (key) await invokeCommand('save_chat_model_key', { apiKey: key });
      else await invokeCommand('delete_chat_model_key');
      memoryKey = '';
      return { keptIn: 'store' };
    } catch (e) {
      console.warn('[ClaudeMotion] Credential store refused the key:', e);
    }
  }
  memoryKey = key;
  return { keptIn: 'memory' };
}

/** Forgets the in-memory key (tests, sign-out). */
export function forgetChatModelKeyInMemory(): void {
  memoryKey = '';
}
