// The user's text for a failed site request, by its code; codes without a
// text (CONFLICT, NOT_LINKED, HTTP_…, the host's and unknown ones) show as they are.
// A failure that is no code but an engine's own words ("file is not a
// database", "incorrect header check") becomes a short sentence, its words
// kept as the details line.
import { failureMessage } from '../data/failure';
import type { Lang } from '../shared/i18n/messages';
import { SiteError } from './siteError';

type Texts = Readonly<Record<string, { ar: string; fr: string }>>;

const texts: Texts = {
  NETWORK: {
    ar: 'لا يوجد إنترنت أو الموقع لا يستجيب. أعد المحاولة لاحقا.',
    fr: "Pas d'internet ou le site ne répond pas. Réessayez plus tard.",
  },
  NO_SITE: { ar: 'عنوان الموقع ناقص (⚙️).', fr: "Il manque l'adresse du site (⚙️)." },
  BAD_LOGIN: { ar: 'الهاتف أو كلمة المرور غير صحيحة.', fr: 'Téléphone ou mot de passe incorrect.' },
  BLOCKED: { ar: 'الحساب موقوف. اتصل بنا.', fr: 'Compte bloqué. Contactez-nous.' },
  LOGIN: { ar: 'أعد تسجيل الدخول إلى حسابك.', fr: 'Reconnectez-vous à votre compte.' },
  TOO_MANY: { ar: 'تم بلوغ الحد الأقصى لعدد الضيعات على الموقع.', fr: 'Nombre maximum de fermes atteint sur le site.' },
  UPDATE_APP: { ar: 'حدّث البرنامج.', fr: 'Mettez le programme à jour.' },
  TOO_MANY_TRIES: {
    ar: 'محاولات كثيرة. انتظر 15 دقيقة ثم أعد المحاولة.',
    fr: "Trop d'essais. Patientez 15 minutes et réessayez.",
  },
  FIELDS: { ar: 'املأ الاسم والهاتف (10 أرقام).', fr: 'Remplissez le nom et le téléphone (10 chiffres).' },
  PASSWORD: {
    ar: 'يجب أن تتكون كلمة المرور من 6 أحرف على الأقل.',
    fr: 'Le mot de passe doit avoir au moins 6 caractères.',
  },
  EXISTS: { ar: 'لهذا الرقم حساب من قبل. سجّل الدخول.', fr: 'Ce numéro a déjà un compte. Connectez-vous.' },
  UPDATE_OTHER: {
    ar: 'نسخة الموقع أقدم. أعد المحاولة لاحقا.',
    fr: 'La version du site est plus ancienne. Réessayez plus tard.',
  },
  // What the site sends about a transfer is checked before it is used.
  BAD_PARTS: {
    ar: 'أرسل الموقع عددا غير صالح من الأجزاء. أعد المحاولة لاحقا.',
    fr: 'Le site a envoyé un nombre de parties invalide. Réessayez plus tard.',
  },
  BAD_REV: {
    ar: 'أرسل الموقع رقم نسخة غير صالح. أعد المحاولة لاحقا.',
    fr: 'Le site a envoyé un numéro de version invalide. Réessayez plus tard.',
  },
  TOO_LARGE: { ar: 'بيانات الموقع كبيرة جدا.', fr: 'Les données du site sont trop volumineuses.' },
  // The ends a request or a sync may come to.
  CANCELLED: { ar: 'أُلغيت العملية: لم يتغير شيء، لا هنا ولا على الموقع.', fr: "Annulé : rien n'a changé, ni ici ni sur le site." },
  BUSY: { ar: 'مزامنة مع الموقع جارية من قبل.', fr: 'Une synchronisation avec le site est déjà en cours.' },
  REDIRECT: {
    ar: 'حوّل الموقع الطلب إلى عنوان آخر، ولم يُرسل إليه شيء. تحقق من عنوان الموقع ومن الاتصال.',
    fr: "Le site renvoie vers une autre adresse : rien n'y a été envoyé. Vérifiez l'adresse du site et la connexion.",
  },
  BAD_REPLY: { ar: 'تعذرت قراءة جواب الموقع.', fr: "La réponse du site n'a pas pu être lue." },
  WEB_PAGE: {
    ar: 'أجاب الموقع بصفحة ويب وليس بموقع الضيعة: تحقق من الاتصال.',
    fr: 'Le site a répondu par une page web, pas par le site de la ferme : vérifiez la connexion.',
  },
  SITE_COPY_DAMAGED: { ar: 'النسخة الموجودة على الموقع تالفة.', fr: 'La copie sur le site est endommagée.' },
  FARM_CHANGED: {
    ar: 'فُتحت ضيعة أخرى أثناء العملية، ولم يُكتب فيها شيء.',
    fr: "Une autre ferme a été ouverte pendant l'opération : rien n'y a été écrit.",
  },
  FAILED: { ar: 'فشلت المزامنة مع الموقع.', fr: 'La synchronisation avec le site a échoué.' },
};

/** An engine's words about a file that is not a sound database or gzip. */
const DAMAGED = /not a database|malformed|corrupt|compressed|header check|decode data/i;

/** The code of a failure and the technical words behind it, if any. */
export function siteFailure(error: unknown): { code: string; details: string | null } {
  if (error instanceof SiteError) return { code: error.code, details: error.details };
  const text = failureMessage(error);
  if (/^[A-Z][A-Z0-9_]*$/.test(text)) return { code: text, details: null };
  return { code: DAMAGED.test(text) ? 'SITE_COPY_DAMAGED' : 'FAILED', details: text };
}

/** The technical words to show small under the message, or null. */
export function siteErrorDetails(error: unknown): string | null {
  return siteFailure(error).details;
}

export function siteErrorText(error: unknown, lang: Lang): string {
  const { code } = siteFailure(error);
  const entry = Object.prototype.hasOwnProperty.call(texts, code) ? texts[code] : undefined;
  return entry ? entry[lang === 'ar' ? 'ar' : 'fr'] : code;
}
