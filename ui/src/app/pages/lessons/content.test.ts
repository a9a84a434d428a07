// Both languages hold the same lessons, slide for slide.
import { describe, expect, it } from 'vitest';
import { ar } from './content.ar';
import { fr } from './content.fr';
import { lessonArtNames } from './LessonArt';
import type { BuiltInSlide, LessonContent, LessonKey } from './lessonTypes';

const placeholders = (texts: readonly (string | undefined)[]) =>
  texts
    .flatMap((text) => text?.match(/\{\w+\}/g) ?? [])
    .sort()
    .join(' ');

const shape = (slide: BuiltInSlide) => ({
  art: slide.art,
  stage: slide.stage !== undefined,
  tip: slide.tip !== undefined,
  lines: slide.body.length,
  subPoints: slide.body.filter((line) => line.startsWith('•')).length,
  placeholders: placeholders([slide.title, slide.stage, slide.tip, ...slide.body]),
});

describe('lesson content', () => {
  it('has the same lessons in both languages', () => {
    expect(Object.keys(ar)).toEqual(Object.keys(fr));
  });

  it.each(Object.keys(fr) as (keyof typeof fr)[])('%s: same slides, drawings, tips, lines, placeholders and sources', (key) => {
    const [a, f] = [ar[key], fr[key]];
    expect(a.slides.map(shape)).toEqual(f.slides.map(shape));
    expect(placeholders([a.title, a.subtitle])).toBe(placeholders([f.title, f.subtitle]));
    expect(a.sources.map((s) => s.url)).toEqual(f.sources.map((s) => s.url));
  });

  it('uses only known drawings and placeholders, and fills every text', () => {
    for (const lang of [ar, fr])
      for (const lesson of Object.values(lang)) {
        expect(lesson.title && lesson.subtitle).toBeTruthy();
        for (const slide of lesson.slides) {
          expect(lessonArtNames).toContain(slide.art);
          expect(slide.title.trim()).not.toBe('');
          expect(slide.body.length).toBeGreaterThan(0);
          expect(placeholders([slide.title, slide.stage, slide.tip, ...slide.body])).toMatch(/^((\{(gest|adult|alert|goal|rams|area)\})( |$))*$/);
        }
        for (const source of lesson.sources) expect(source.url).toMatch(/^https:\/\/[a-z.]+$/);
      }
  });

  // Medicines, doses, dosing intervals and withdrawal times are the veterinarian's to give.
  const texts = [ar, fr].flatMap((lang) =>
    Object.values(lang).flatMap((lesson) => [
      lesson.title,
      lesson.subtitle,
      ...lesson.slides.flatMap((slide) => [slide.title, slide.stage ?? '', slide.tip ?? '', ...slide.body]),
    ]),
  );
  it.each<[string, RegExp]>([
    ['a dose', /\d\s*(mg|ml|cc|cm3|g\/kg|ui)\b|\d\s*(ملغ|مل|سم3)(\s|$)/iu],
    ['a medicine by name', /ivermect|albendaz|fenbendaz|oxfendaz|levamis|closantel|moxidect|doramect|triclabend|oxytetracycl|oxytétracycl|pénicill|penicill|amprol|toltrazur|florfenic|tylosin|إيفرمكتين|ألبندازول|بنسلين/iu],
    ['a dosing interval', /tou(te)?s les \d|كل \d/iu],
    ['a withdrawal time', /attente[^.;:]*\d|تسنى[^.؛:]*\d/iu],
  ])('name no %s', (_what, pattern) => {
    expect(texts.filter((text) => pattern.test(text))).toEqual([]);
  });

  /** The texts of the slide of a lesson whose French title is given, in one language. */
  const slideText = (lang: LessonContent, key: LessonKey, frTitle: string) => {
    const at = fr[key].slides.findIndex((slide) => slide.title === frTitle);
    expect(at, `${key}: ${frTitle}`).toBeGreaterThanOrEqual(0);
    const slide = lang[key].slides[at]!;
    return [slide.title, slide.stage ?? '', ...slide.body, slide.tip ?? ''].join('\n');
  };

  // What a farmer must not miss where the slide leads him, in both languages.
  it.each<[string, LessonKey, string, RegExp, RegExp]>([
    ['a fat ewe’s ration never cut late in pregnancy', 'female', 'La gestation', /avant les deux derniers mois ; en fin de gestation, ne réduisez jamais sa ration/, /قبل الشهرين اللخرين؛ فآخر الحمل عمرك ما تنقص ليها الماكلة/],
    ['protection before grain', 'male', 'Le حولي : engraissement et vente', /Avant le grain : déparasitage et vaccin contre l’entérotoxémie/, /قبل الحب: دوا الديدان والتلقيح ضد التسمم المعوي/],
    ['protection before grain', 'feed', 'L’engraissement du حولي', /Avant le grain : déparasitage et vaccin contre l’entérotoxémie/, /قبل الحب: دوا الديدان والتلقيح ضد التسمم المعوي/],
    ['lambing apart from the sick', 'house', 'Organiser en lots', /malades, et un autre, propre, pour les mises bas/, /بلاصة بوحدها للمراض، وبلاصة أخرى نقية للولادة/],
    ['a sudden death left unopened', 'field', 'L’entérotoxémie', /abattu malade : ne l’ouvrez pas, ne le dépouillez pas, n’en mangez et n’en vendez rien/, /تذبح وهو مريض: ما تحلّوش، ما تسلخوش، ما تاكل منو والو وما تبيع منو والو/],
    ['a sudden death left unopened', 'health', 'Quand appeler le vétérinaire', /abattu malade : ne l’ouvrez pas, ne le dépouillez pas, n’en mangez et n’en vendez rien/, /تذبح وهو مريض: ما تحلّوش، ما تسلخوش، ما تاكل منو والو وما تبيع منو والو/],
    ['brucellosis passes to people', 'female', 'Signes et mise bas', /brucellose \(fièvre de Malte\).*passe à l’homme à la mise bas/, /البروسيلا \(حمى مالطا\).*كتعدي للإنسان فالولادة/],
    ['a retained afterbirth', 'female', 'Après la mise bas', /Placenta pas sorti dans la journée : appelez le vétérinaire ; ne tirez jamais dessus/, /الخلاص ما خرجش فنفس النهار: عيط للبيطري؛ عمرك ما تجبد عليه/],
    ['green lucerne and bloat', 'feed', 'Les aliments disponibles au Maroc', /Luzerne verte : jamais à des animaux affamés ni mouillée de rosée ; un ventre qui gonfle à gauche/, /الفصة الخضرا: عمرك ما تعطيها لحيوانات جيعانين ولا وهي فازكة بالندى؛ الكرش اللي كتنفخ على اليسر/],
    ['urinary stones are not constipation', 'male', 'Le حولي : engraissement et vente', /ou seulement des gouttes : ce n’est pas une constipation/, /ولا غير شي نقط: ماشي مقبوض/],
    ['urinary stones are not constipation', 'feed', 'L’engraissement du حولي', /ou seulement des gouttes : ce n’est pas une constipation/, /ولا غير شي نقط: ماشي مقبوض/],
    ['urinary stones are not constipation', 'field', 'La finition', /ou seulement des gouttes : ce n’est pas une constipation/, /ولا غير شي نقط: ماشي مقبوض/],
    ['colostrum never in the microwave', 'male', 'Naissance : les premières heures', /jamais au micro-ondes/, /عمرك ما تحطو فالميكروند/],
    ['the vial off the ice', 'field', 'Bien utiliser un vaccin', /sans que le flacon touche la glace/, /بلا ما تقيس القرعة الثلج/],
    ['dips and sprays', 'field', 'Gale, tiques et poux', /Bain, pulvérisation ou pédiluve : gants, enfants à l’écart, et jamais vidé près d’un puits/, /الدوش، الرش ولا حوض الرجلين: لبس الݣوانتات، بعد الدراري، وعمرك ما تخويه حدا بير/],
    ['a footbath never emptied near a well', 'field', 'Les boiteries', /jamais vidé près d’un puits/, /عمرك ما تخويه حدا البير/],
    ['the lamb stays with its mother at the alert', 'male', 'Alerte {alert} jours', /L’agneau reste avec sa mère : la séparation de la mère.*se fait au sevrage/, /الخروف كيبقى مع أمو: التفريق على الأم.*كيكون فالفطام/],
  ])('says %s (%s: %s)', (_what, key, title, inFrench, inArabic) => {
    expect(slideText(fr, key, title)).toMatch(inFrench);
    expect(slideText(ar, key, title)).toMatch(inArabic);
  });

  // The withdrawal wait is the notice's, or the veterinarian's when his is longer.
  it.each<[LessonKey, string]>([
    ...(Object.keys(fr) as LessonKey[]).filter((key) => key !== 'field').map((key): [LessonKey, string] => [key, 'Important']),
    ['field', 'La finition'],
    ['field', 'Bien utiliser un vaccin'],
    ['field', 'Bien utiliser un vermifuge'],
  ])('%s: %s gives the longer wait', (key, title) => {
    expect(slideText(fr, key, title)).toMatch(/délai d’attente de la notice, ou celui du vétérinaire s’il est plus long, avant d’abattre l’animal \(même le mouton de l’Aïd à la maison\), de le vendre, de boire ou de vendre son lait/);
    expect(slideText(ar, key, title)).toMatch(/المدة اللي مكتوبة فالورقة ديال العلبة، ولا المدة ديال البيطري إلا كانت طول، قبل ما تذبح الحيوان \(حتى حولي العيد فالدار\)، قبل ما تبيعو، وقبل ما تشرب ولا تبيع الحليب ديالو/);
  });

  // Words a reader took amiss.
  it.each([
    'animal abattu',
    'avant tout abattage',
    'aux enfants d’abord',
    'se vend mieux',
    'نقط النعاج',
    'قبل الحليب',
    'التلقيح الثاني',
    'شاحب',
    'عبر اللبا',
  ])('never writes «%s»', (words) => {
    expect(texts.filter((text) => text.includes(words))).toEqual([]);
  });

  it('writes broken teeth among the reasons to replace a ewe, in French too', () => {
    expect(slideText(fr, 'goal', 'Qui remplacer')).toMatch(/dents usées ou cassées/);
    expect(slideText(ar, 'goal', 'Qui remplacer')).toMatch(/سنان مكلين ولا مهرسين/);
  });

  // Each drawing agrees with its slide's text.
  it.each<[LessonKey, string, string]>([
    ['breeds', 'Le croisement', 'heat'],
    ['field', 'La diarrhée des agneaux', 'newborn'],
  ])('%s: %s shows %s', (key, title, art) => {
    const at = fr[key].slides.findIndex((slide) => slide.title === title);
    expect([fr[key].slides[at]?.art, ar[key].slides[at]?.art]).toEqual([art, art]);
  });

  it('gives the slide counts and sources of the nine lessons', () => {
    expect(Object.values(fr).map((l) => [l.slides.length, l.sources.length])).toEqual([
      [8, 4],
      [8, 4],
      [8, 4],
      [7, 3],
      [5, 2],
      [6, 2],
      [8, 3],
      [6, 2],
      [23, 11],
    ]);
  });
});
