// The page's own window events: one table of names and payloads, so that a
// sender and a listener cannot disagree on either. The notification record
// lives here, below the store that sends it.

export type StudioNotificationType = 'export_video' | 'generate_audio' | 'system' | (string & {});

/** One entry of the studio's notification list. */
export interface StudioNotification {
  id: string;
  type: StudioNotificationType;
  titleVi: string;
  titleEn: string;
  messageVi: string;
  messageEn: string;
  /** Milliseconds since 1970. */
  timestamp: number;
  isRead: boolean;
  link?: string;
}

export interface PageEventMap {
  /** The notification list after a change. */
  'fennick:notifications-updated': StudioNotification[];
  /** Brings the AI video tab back to its home view. */
  'fennick:go-home': undefined;
  /** Wake-up of the open-project hand-off (read the queue, not only this). */
  'fennick:open-project': { projectId: string };
  /** Wake-up of the use-audio hand-off. */
  'fennick:use-audio': { audioUrl: string; audioName: string };
  /** Wake-up of the export-project hand-off. */
  'fennick:export-project': { payload: unknown };
  /** An agent asked to open a project. */
  'fennick:mcp-open-project': { project_id: string };
  /** An agent asked to export a project (the bridge event's payload). */
  'fennick:mcp-export-project': unknown;
  /** Project lists should be read again. */
  'fennick:refresh-projects': { deletedProjectId?: string; projectId?: string; project?: unknown };
  /** The video library should be read again (an export was saved). */
  'fennick:refresh-videos': undefined;
}

export type PageEventName = keyof PageEventMap;

export function dispatchPageEvent<K extends PageEventName>(name: K, detail: PageEventMap[K]): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Listens to a page event; answers the function that stops listening. */
export function onPageEvent<K extends PageEventName>(name: K, handler: (detail: PageEventMap[K]) => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const listener = (event: Event) => handler((event as CustomEvent<PageEventMap[K]>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}
