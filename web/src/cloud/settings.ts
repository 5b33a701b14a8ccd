// Addresses and keys of the outside services the page talks to, fixed when
// the page is built (NEXT_PUBLIC_…), in this one place.
//
// Window tests of the embedded page cannot rebuild it, so the studio's test
// script (the shell's explicit test seam, never set in use) may stand a record
// `__FENNICK_TEST_SERVICES__` on the window before the page's own scripts run;
// its fields replace the built values. The shipped page never writes it.

export interface FirebaseSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

export interface ServiceSettings {
  /** The cloud API, as built (may end in "/api"). */
  aiServiceUrl: string;
  /** The community endpoint for AI-content reports. */
  communityWorkerUrl: string;
  firebase: FirebaseSettings;
  /** An account-service emulator ("http://127.0.0.1:port"): tests only. */
  authEmulatorUrl: string;
  /** The relay the agent modal offers (secure web socket). */
  relayUrl: string;
  /** The agent server's entry script, for the client configuration. */
  agentScriptPath: string;
  /** The maker's static file host (login video). */
  staticHostUrl: string;
  /** The maker's web site (privacy page). */
  websiteUrl: string;
  /** Apple's standard licence agreement page. */
  eulaUrl: string;
  /** The static host of the music catalogue's audio files. */
  musicCdnUrl: string;
  /** The stock-image search service (the image tab's inspiration). */
  stockImageUrl: string;
  /** Its key; without one the inspiration panel stays empty. */
  stockImageKey: string;
}

const BUILT: ServiceSettings = {
  aiServiceUrl: process.env.NEXT_PUBLIC_AI_SERVICE_URL || 'https://api.orlune.com/api',
  communityWorkerUrl: process.env.NEXT_PUBLIC_COMMUNITY_WORKER_URL || 'https://community.orlune.com',
  firebase: {
    apiKey: process.env.NEXT_PUBLIC_FIREBASE_API_KEY || '',
    authDomain: process.env.NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN || '',
    projectId: process.env.NEXT_PUBLIC_FIREBASE_PROJECT_ID || '',
    storageBucket: process.env.NEXT_PUBLIC_FIREBASE_STORAGE_BUCKET || '',
    messagingSenderId: process.env.NEXT_PUBLIC_FIREBASE_MESSAGING_SENDER_ID || '',
    appId: process.env.NEXT_PUBLIC_FIREBASE_APP_ID || '',
    measurementId: process.env.NEXT_PUBLIC_FIREBASE_MEASUREMENT_ID || '',
  },
  authEmulatorUrl: '',
  relayUrl: process.env.NEXT_PUBLIC_RELAY_URL || 'wss://relay.orlune.com/mcp',
  agentScriptPath: process.env.NEXT_PUBLIC_AGENT_SCRIPT_PATH || '~/.fennick/mcp-server/index.js',
  staticHostUrl: process.env.NEXT_PUBLIC_STATIC_HOST_URL || 'https://static.orlune.com',
  websiteUrl: process.env.NEXT_PUBLIC_WEBSITE_URL || 'https://orlune.com',
  eulaUrl: process.env.NEXT_PUBLIC_EULA_URL || 'https://www.apple.com/legal/internet-services/itunes/dev/stdeula/',
  musicCdnUrl: process.env.NEXT_PUBLIC_MUSIC_CDN_URL || 'https://media.fennick.orlune.com/music',
  stockImageUrl: process.env.NEXT_PUBLIC_STOCK_IMAGE_URL || 'https://pixabay.com',
  stockImageKey: process.env.NEXT_PUBLIC_PIXABAY_API_KEY || '',
};

type Overrides = Partial<Omit<ServiceSettings, 'firebase'>> & { firebase?: Partial<FirebaseSettings> };

function testOverrides(): Overrides {
  if (typeof window === 'undefined') return {};
  const o = (window as unknown as { __FENNICK_TEST_SERVICES__?: unknown }).__FENNICK_TEST_SERVICES__;
  return o && typeof o === 'object' ? (o as Overrides) : {};
}

let settings: ServiceSettings | null = null;

/** The settings, read once per page load. */
export function serviceSettings(): ServiceSettings {
  if (settings) return settings;
  const o = testOverrides();
  const text = (v: unknown, fallback: string) => (typeof v === 'string' ? v : fallback);
  const merged = { ...BUILT } as ServiceSettings;
  for (const key of Object.keys(BUILT) as (keyof ServiceSettings)[]) {
    if (key !== 'firebase') (merged as unknown as Record<string, string>)[key] = text(o[key], BUILT[key]);
  }
  merged.firebase = { ...BUILT.firebase };
  for (const key of Object.keys(BUILT.firebase) as (keyof FirebaseSettings)[]) {
    merged.firebase[key] = text(o.firebase?.[key], BUILT.firebase[key]);
  }
  settings = merged;
  return merged;
}

/** Test seam: read the settings again (after a test changed the overrides). */
export function resetServiceSettingsForTests(): void {
  settings = null;
}
