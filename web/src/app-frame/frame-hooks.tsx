'use client';

import { createContext, useContext } from 'react';
import type { ComponentType } from 'react';

// The frame's places for screens that plug in: the account layer (sign-in
// modal and profile panel), the agent connection modal and the agent bridge
// listener. Each is optional; a place without its screen shows its control
// disabled rather than pretending.

export interface FrameAccountUser {
  photoURL?: string | null;
  displayName?: string | null;
  email?: string | null;
}

export interface FrameAccount {
  /** The signed-in user, or null when signed out. */
  user: FrameAccountUser | null;
  openSignIn?: () => void;
  openProfile?: () => void;
}

export interface BridgeActions {
  onOpenProject: (projectId: string) => void;
  onExportProject: (payload: unknown) => void;
}

export interface FrameHooks {
  account?: FrameAccount;
  AgentConnectModal?: ComponentType<{ isOpen: boolean; onClose: () => void }>;
  /** Attaches the agent bridge listener; answers the function that detaches it. */
  attachBridgeListener?: (actions: BridgeActions) => () => void;
  /** Runs an agent's export request, given the frame's open-project action. */
  exportProject?: (payload: unknown, openProject: (projectId: string) => void) => void;
}

const FrameHooksContext = createContext<FrameHooks>({});

export const FrameHooksProvider = FrameHooksContext.Provider;

export function useFrameHooks(): FrameHooks {
  return useContext(FrameHooksContext);
}

/** What the account buttons do: the profile when signed in, else sign-in. */
export function accountAction(account: FrameAccount | undefined): (() => void) | undefined {
  if (!account) return undefined;
  return account.user ? account.openProfile : account.openSignIn;
}
