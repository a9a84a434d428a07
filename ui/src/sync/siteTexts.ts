// The account panel's own texts in both languages, with {n}, {d}, {a} and {b}
// filled by the values given (or by nothing).
import type { Lang } from '../shared/i18n/messages';
import { fill } from '../shared/i18n/translator';

const texts = {
  title: { ar: '🌐 المزامنة مع الموقع (الهرفال)', fr: '🌐 Synchronisation avec le site (Al Harvel)' },
  intro: {
    ar: 'بحساب على الموقع، تتزامن الضيعة عبر الإنترنت مع الموقع والمتصفح والهاتف والحاسوب.',
    fr: 'Avec un compte sur le site, la ferme se synchronise par internet avec le site, le navigateur, le téléphone et le PC.',
  },
  connect: { ar: 'الربط بحسابي على الموقع', fr: 'Relier à mon compte du site' },
  phone: { ar: 'الهاتف أو البريد الإلكتروني', fr: 'Téléphone ou e-mail' },
  password: { ar: 'كلمة المرور', fr: 'Mot de passe' },
  login: { ar: 'دخول', fr: 'Connexion' },
  cancel: { ar: 'إلغاء', fr: 'Annuler' },
  site: { ar: 'عنوان الموقع', fr: 'Adresse du site' },
  // The ⚙️ button's own name: it shows or hides the address field.
  showSite: { ar: 'إظهار عنوان الموقع', fr: "Afficher l'adresse du site" },
  who: { ar: 'الحساب: {n}', fr: 'Compte : {n}' },
  choose: { ar: 'بأي ضيعة على الموقع تريد ربط هذه الضيعة؟', fr: 'Avec quelle ferme du site relier cette ferme ?' },
  link: { ar: 'ربط', fr: 'Relier' },
  // Told before linking a farm that holds no animals: the import takes the site farm's settings.
  takesSite: {
    ar: 'هذه الضيعة لا تضم أي حيوان بعد: عند ربطها تأخذ اسم ضيعة الموقع وإعداداتها.',
    fr: "Cette ferme n'a encore aucun animal : en la reliant, elle prend le nom et les réglages de la ferme du site.",
  },
  putNew: { ar: '⬆️ وضعها على الموقع كضيعة جديدة', fr: '⬆️ La mettre sur le site comme nouvelle ferme' },
  merge: { ar: 'تُجمع بيانات الطرفين، ولا يُحذف شيء.', fr: 'Les données des deux sont réunies, rien n’est supprimé.' },
  sync: { ar: '🔄 المزامنة مع الموقع', fr: '🔄 Synchroniser avec le site' },
  last: { ar: 'آخر مزامنة: {d}', fr: 'Dernière synchro : {d}' },
  never: { ar: 'لم تتم مزامنتها بعد', fr: 'Jamais synchronisée' },
  linkedTo: { ar: 'مرتبطة بـ: {n}', fr: 'Reliée à : {n}' },
  noAcc: { ar: 'ليس لديك حساب؟ أنشئ حسابا', fr: 'Pas encore de compte ? Créez-en un' },
  name: { ar: 'الاسم الكامل', fr: 'Nom complet' },
  city: { ar: 'المدينة', fr: 'Ville' },
  create: { ar: 'إنشاء الحساب', fr: 'Créer le compte' },
  haveAcc: { ar: 'لدي حساب', fr: "J'ai un compte" },
  unlink: { ar: 'فك الربط', fr: 'Délier' },
  logout: { ar: 'تسجيل الخروج', fr: 'Se déconnecter' },
  done: {
    ar: 'تمت المزامنة ✓ (إلى الموقع: +{a} · إلى البرنامج: +{b})',
    fr: 'Synchronisé ✓ (vers le site : +{a} · vers l’app : +{b})',
  },
  heads: { ar: 'رأس', fr: 'têtes' },
  // No credential store answered: the token is kept until the program ends.
  memoryOnly: {
    ar: '🔓 لا توجد خزنة كلمات سر في النظام: يبقى الاتصال محفوظا حتى إغلاق البرنامج فقط.',
    fr: '🔓 Pas de trousseau de clés sur ce système : la connexion est gardée seulement jusqu’à la fermeture du programme.',
  },
} as const satisfies Record<string, Record<Lang, string>>;

export type SiteTextKey = keyof typeof texts;
export type SiteT = (key: SiteTextKey, values?: Readonly<Partial<Record<'n' | 'd' | 'a' | 'b', string | number>>>) => string;

export function siteTexts(lang: Lang): SiteT {
  return (key, values = {}) => fill(texts[key][lang], values);
}
