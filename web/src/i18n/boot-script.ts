// Runs inline in the page's head before anything is drawn: applies the stored
// theme, and hides the pre-rendered frame (drawn in Vietnamese) until the
// page has hydrated when the user's language is another. Kept small and
// self-contained: its text is hashed into the content-security policy.
import { LANGUAGE_STORAGE_KEY, THEME_STORAGE_KEY } from './language';

/** The language the static page is pre-rendered in. */
export const PRERENDER_LANGUAGE = 'vi';
/** Set on the document element while the pre-rendered texts are in the wrong language. */
export const LANGUAGE_PENDING_ATTRIBUTE = 'data-lang-pending';

export const BOOT_SCRIPT = `(function(){var d=document.documentElement,l=null,t=null;try{l=localStorage.getItem(${JSON.stringify(
  LANGUAGE_STORAGE_KEY,
)});t=localStorage.getItem(${JSON.stringify(
  THEME_STORAGE_KEY,
)})}catch(e){}var dark=t===null?true:t==="dark";d.classList.toggle("dark",dark);d.style.colorScheme=dark?"dark":"light";var vi=l!==null?l==="vi":String(navigator.language||"").toLowerCase().indexOf("vi")===0;d.lang=vi?"vi":"en";if(vi!==(${JSON.stringify(
  PRERENDER_LANGUAGE,
)}==="vi"))d.setAttribute(${JSON.stringify(LANGUAGE_PENDING_ATTRIBUTE)},"")})();`;
