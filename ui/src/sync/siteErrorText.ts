// The user's text for a failed site request, by its code; codes without a
// text (CONFLICT, NOT_LINKED, HTTP_…, the host's and unknown ones) show as they are.
import { failureMessage } from '../data/failure';
import type { Lang } from '../shared/i18n/messages';
import { SiteError } from './siteApi';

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
};

export function siteErrorText(error: unknown, lang: Lang): string {
  const code = error instanceof SiteError ? error.code : failureMessage(error);
  const entry = Object.prototype.hasOwnProperty.call(texts, code) ? texts[code] : undefined;
  return entry ? entry[lang === 'ar' ? 'ar' : 'fr'] : code;
}
