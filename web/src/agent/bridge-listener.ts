// An agent's requests to open or export a project reach the studio here.
import { isDesktopApp } from '@/desktop/shell';
import { subscribeShellEvent } from '@/events/shell-events';
import { dispatchPageEvent } from '@/events/page-events';

export interface McpBridgeCallbacks {
  onOpenProject: (projectId: string) => void;
  onExportProject: (payload: unknown) => void;
}

let attached = false;

function projectIdOf(payload: unknown): string {
  const id = payload && typeof payload === 'object' ? (payload as { project_id?: unknown }).project_id : undefined;
  return typeof id === 'string' ? id.trim() : '';
}

/** Attaches once per page; a second call answers a detach that does nothing. */
export function attachMcpBridgeListener({ onOpenProject, onExportProject }: McpBridgeCallbacks): () => void {
  if (attached || !isDesktopApp()) return () => {};
  try {
    attached = true;
    const stopOpen = subscribeShellEvent('mcp://open-project', (payload) => {
      const id = projectIdOf(payload);
      if (!id) return;
      dispatchPageEvent('fennick:mcp-open-project', { project_id: id });
      onOpenProject(id);
    });
    const stopExport = subscribeShellEvent('mcp://export-project', (payload) => {
      if (!projectIdOf(payload)) return;
      dispatchPageEvent('fennick:mcp-export-project', payload);
      onExportProject(payload);
    });
    let done = false;
    return () => {
      if (done) return;
      done = true;
      stopOpen();
      stopExport();
      attached = false;
    };
  } catch (e) {
    attached = false;
    console.warn('[MCP Bridge Listener] Failed to attach Vantrel listeners:', e);
    return () => {};
  }
}
