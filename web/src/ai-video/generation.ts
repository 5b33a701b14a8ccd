// Waiting for a project the cloud is still making: polls until it is done,
// fails, the time runs out (the last copy is taken as it is) or the tab goes.
import type { MotionProject } from '@/project/types';

type Json = Record<string, unknown>;

export const PENDING_STATUSES = ['processing', 'queued', 'pending'];
export const DONE_STATUSES = ['completed', 'ready', 'done'];
export const FAILED_STATUSES = ['failed', 'error'];
export const WAIT_LIMIT_MS = 600_000;

export interface PollOptions {
  everyMs: number;
  /** False once the tab is gone: the wait ends without an answer. */
  alive: () => boolean;
  onAnswer: (project: MotionProject, answer: Json, elapsedMs: number) => void;
  failureText: string;
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/** The project once ready (or as it is after ten minutes); throws the failure of a failed one; null when the tab went. */
export async function waitForProject(first: MotionProject, o: PollOptions): Promise<MotionProject | null> {
  const { fennickService } = await import('@/cloud/service');
  let project = first;
  const started = Date.now();
  while (Date.now() - started < WAIT_LIMIT_MS) {
    await sleep(o.everyMs);
    if (!o.alive()) return null;
    let answer: Json;
    try {
      answer = await fennickService.getProject(project.project_id);
    } catch (e) {
      console.warn('Silent polling warning:', e);
      continue;
    }
    if (!o.alive()) return null;
    const next = answer.project as MotionProject | undefined;
    if (answer.success === false || !next) continue;
    project = next;
    o.onAnswer(project, answer, Date.now() - started);
    const status = String(project.status ?? '');
    if (DONE_STATUSES.includes(status)) return project;
    if (FAILED_STATUSES.includes(status)) {
      const why = (typeof answer.error === 'string' && answer.error) || (typeof (project as Json).error === 'string' && ((project as Json).error as string)) || o.failureText;
      throw new Error(why);
    }
  }
  return project;
}

/** A cloud failure that means the sign-in is gone. */
export const isSignInFailure = (message: string) => message.includes('401') || /đăng nhập|sign in/.test(message.toLowerCase());

/** What a cloud generation shows and asks (the launch and the template roads differ in these only). */
export interface CloudGenerationOptions {
  status: string;
  waitStatus: string;
  /** Percent added each second of the countdown while below 90. */
  percentStep: number;
  everyMs: number;
  ask: () => Promise<Json>;
  percentOf: (answer: Json, project: MotionProject, elapsedMs: number, current: number) => number;
  statusOf?: (answer: Json, project: MotionProject) => string | undefined;
  failure: string;
  afterOpen?: () => void;
  /** The status once the widget is open and the request goes out. */
  secondStatus?: string;
  /** A sign-in failure closes the widget and asks to sign in. */
  signInAware: boolean;
}
