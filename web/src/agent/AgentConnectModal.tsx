'use client';
// Connecting AI agents: the local bridge, the relay for a remote agent, and
// the client configuration, relay command line and a ready prompt to copy.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { errorText, invokeCommand, isDesktopApp } from '@/desktop/shell';
import { serviceSettings } from '@/cloud/settings';
import { Modal } from '@/ui/Modal';
import { AGENT_TEMPLATES, agentPrompt, clientConfigText, DEFAULT_IDEA, newPairCode, relayCommandLine } from './agent-texts';

interface AgentConnectModalProps {
  isOpen: boolean;
  onClose: () => void;
  initialStyle?: string;
}

interface BridgeInfo {
  port?: number;
  token?: string;
  running?: boolean;
}

interface RelayStatus {
  connected?: boolean;
  connecting?: boolean;
  relay_url?: string;
  pair_code?: string;
  last_error?: string | null;
}

type ViewId = 'claude' | 'chatgpt' | 'prompt';
const VIEWS: { id: ViewId; label: string }[] = [
  { id: 'claude', label: 'Claude Desktop / Code' },
  { id: 'chatgpt', label: 'ChatGPT (Relay & Custom GPT)' },
  { id: 'prompt', label: 'Prompt Nhanh (0 Token)' },
];

function CopyBlock({ text, label }: { text: string; label: string }) {
  const { t } = useApp();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return; // nothing was copied: say nothing
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 1_800);
  };
  return (
    <div className="relative">
      <pre aria-label={label} className="max-h-56 overflow-auto whitespace-pre-wrap break-all rounded-xl bg-slate-950 p-3 pr-24 text-xs text-emerald-200">
        {text}
      </pre>
      <button
        type="button"
        onClick={copy}
        data-copied={copied || undefined}
        className="absolute right-2 top-2 rounded-lg bg-white/10 px-2.5 py-1 text-xs font-semibold text-white hover:bg-white/20"
      >
        {copied ? 'Đã sao chép!' : t('Sao chép', 'Copy')}
      </button>
    </div>
  );
}

export function AgentConnectModal({ isOpen, onClose, initialStyle = 'universal_claude_motion' }: AgentConnectModalProps) {
  const { t } = useApp();
  const settings = serviceSettings();
  const [view, setView] = useState<ViewId>('claude');
  const [style, setStyle] = useState(initialStyle);
  const [idea, setIdea] = useState(DEFAULT_IDEA);
  const [pairCode, setPairCode] = useState(newPairCode);
  const [relayUrl, setRelayUrl] = useState(settings.relayUrl);
  const [bridge, setBridge] = useState<BridgeInfo | null>(null);
  const [relay, setRelay] = useState<RelayStatus | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [tokenCopied, setTokenCopied] = useState(false);

  useEffect(() => {
    if (!isOpen) return;
    setStyle(initialStyle);
    if (!isDesktopApp()) return;
    invokeCommand<BridgeInfo>('get_mcp_bridge_info').then(setBridge, () => {});
    invokeCommand<RelayStatus>('get_relay_status').then(
      (s) => {
        setRelay(s);
        if (s?.pair_code) setPairCode(s.pair_code);
      },
      () => {},
    );
  }, [isOpen, initialStyle]);

  // While the relay is connecting, its status is read every second so the badges follow it.
  const connecting = !!relay?.connecting && !relay?.connected;
  useEffect(() => {
    if (!isOpen || !connecting) return;
    const timer = setInterval(() => {
      invokeCommand<RelayStatus>('get_relay_status').then(setRelay, () => {});
    }, 1_000);
    return () => clearInterval(timer);
  }, [isOpen, connecting]);

  const active = !!relay?.connected || !!relay?.connecting;
  const toggleRelay = useCallback(async () => {
    if (!isDesktopApp()) {
      setNotice('Chỉ hỗ trợ trên ứng dụng Fennick-Desktop');
      return;
    }
    try {
      if (active) {
        setRelay(await invokeCommand<RelayStatus>('disconnect_chatgpt_relay'));
        setNotice('Đã ngắt kết nối ChatGPT Relay');
      } else {
        setNotice('Đang kết nối ChatGPT Relay (' + pairCode + ')...');
        setRelay(await invokeCommand<RelayStatus>('connect_chatgpt_relay', { relayUrl, pairCode }));
      }
    } catch (e) {
      setNotice(errorText(e) || 'Lỗi kết nối Relay');
    }
  }, [active, pairCode, relayUrl]);

  const copyToken = async () => {
    if (!bridge?.token) return;
    try {
      await navigator.clipboard.writeText(bridge.token);
      setTokenCopied(true);
      setTimeout(() => setTokenCopied(false), 1_800);
    } catch {
      /* nothing copied */
    }
  };

  const script = settings.agentScriptPath;
  return (
    <Modal isOpen={isOpen} onClose={onClose} labelledBy="agent-connect-title" className="max-w-2xl">
      <div className="flex max-h-[90vh] flex-col">
        <header className="flex items-center justify-between border-b border-slate-200 px-5 py-4 dark:border-white/10">
          <h2 id="agent-connect-title" className="text-lg font-bold">
            {t('Kết nối AI Agent (MCP)', 'Connect AI Agents (MCP)')}
          </h2>
          <button type="button" onClick={onClose} aria-label={t('Đóng', 'Close')} className="h-8 w-8 rounded-full hover:bg-slate-100 dark:hover:bg-white/10">
            ✕
          </button>
        </header>
        <div className="flex flex-col gap-4 overflow-y-auto p-5 text-sm">
          <div className="flex flex-wrap items-center gap-2 rounded-xl bg-emerald-500/10 px-3 py-2 text-emerald-800 dark:text-emerald-200">
            <span data-testid="bridge-line" className="font-semibold">
              Local MCP Bridge: {bridge?.running ? '127.0.0.1:' + bridge.port + ' (Active)' : 'Standby (Disk Fallback Ready)'}
            </span>
            {bridge?.token && (
              <button type="button" onClick={copyToken} className="rounded-lg bg-emerald-600/20 px-2 py-0.5 font-mono text-xs">
                {tokenCopied ? 'Đã sao chép!' : 'Token: ' + bridge.token.slice(0, 10) + '...'}
              </button>
            )}
          </div>

          <div role="tablist" className="flex flex-wrap gap-1 rounded-xl bg-slate-100 p-1 dark:bg-white/5">
            {VIEWS.map((v) => (
              <button
                key={v.id}
                type="button"
                role="tab"
                aria-selected={view === v.id}
                onClick={() => setView(v.id)}
                className={`flex-1 rounded-lg px-3 py-1.5 text-xs font-semibold ${view === v.id ? 'bg-white shadow-sm dark:bg-white/10' : 'text-slate-500'}`}
              >
                {v.label}
              </button>
            ))}
          </div>

          {view === 'claude' && (
            <div className="flex flex-col gap-2">
              <p>{t('Thêm cấu hình này vào', 'Add this configuration to')} <code>claude_desktop_config.json</code>:</p>
              <CopyBlock label="claude_desktop_config.json" text={clientConfigText(script)} />
            </div>
          )}

          {view === 'chatgpt' && (
            <div className="flex flex-col gap-3">
              <label className="flex flex-col gap-1 font-semibold">
                Relay URL
                <input
                  value={relayUrl}
                  placeholder={settings.relayUrl}
                  onChange={(e) => setRelayUrl(e.target.value)}
                  className="rounded-xl border border-slate-300 bg-white px-3 py-2 font-mono text-xs font-normal text-slate-900 dark:border-white/10 dark:bg-white/5 dark:text-white"
                />
              </label>
              <div className="flex flex-wrap items-center gap-2">
                <span className="font-mono text-base font-bold" data-testid="pair-code">
                  {pairCode}
                </span>
                <button type="button" disabled={active} onClick={() => setPairCode(newPairCode())} className="rounded-lg border border-slate-300 px-2 py-1 text-xs font-semibold disabled:opacity-50 dark:border-white/10">
                  Đổi mã
                </button>
                <button type="button" onClick={toggleRelay} className="rounded-lg bg-emerald-600 px-3 py-1.5 text-xs font-bold text-white hover:bg-emerald-500">
                  {active ? 'Ngắt Relay' : 'Bật Relay'}
                </button>
                {relay?.connected && <span className="rounded-full bg-emerald-500/20 px-2 py-0.5 text-xs font-semibold text-emerald-700 dark:text-emerald-300">Đã kết nối</span>}
                {connecting && <span className="rounded-full bg-amber-500/20 px-2 py-0.5 text-xs font-semibold text-amber-700 dark:text-amber-300">Đang kết nối...</span>}
              </div>
              {notice && (
                <p role="status" className="text-xs text-slate-600 dark:text-slate-300">
                  {notice}
                </p>
              )}
              <CopyBlock label="relay command" text={relayCommandLine(script, settings.relayUrl, pairCode)} />
            </div>
          )}

          {view === 'prompt' && (
            <div className="flex flex-col gap-3">
              <select
                value={style}
                onChange={(e) => setStyle(e.target.value)}
                aria-label={t('Mẫu video', 'Video template')}
                className="rounded-xl border border-slate-300 bg-white px-3 py-2 text-slate-900 dark:border-white/10 dark:bg-white/5 dark:text-white"
              >
                {AGENT_TEMPLATES.map((tpl) => (
                  <option key={tpl.id} value={tpl.id}>
                    [{tpl.tier}] {tpl.name}
                  </option>
                ))}
              </select>
              <input
                value={idea}
                onChange={(e) => setIdea(e.target.value)}
                aria-label={t('Ý tưởng', 'Idea')}
                className="rounded-xl border border-slate-300 bg-white px-3 py-2 text-slate-900 dark:border-white/10 dark:bg-white/5 dark:text-white"
              />
              <CopyBlock label="prompt" text={agentPrompt(style, idea)} />
            </div>
          )}
        </div>
      </div>
    </Modal>
  );
}
