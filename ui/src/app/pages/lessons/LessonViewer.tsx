// One lesson, slide by slide on the page or presented over the whole window.
// A farm lesson is edited here; a built-in one is copied to be edited.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { PageHead } from '../../../shared/widgets/PageHead';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { safePhoto } from '../../../shared/photo';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { Card } from '../../../shared/widgets/Card';
import { Empty } from '../../../shared/widgets/Empty';
import { isModalOpen } from '../../../shared/widgets/modalStack';
import { Pending } from '../../../shared/widgets/Pending';
import { builtInOf } from './builtInLessons';
import { LessonArt } from './LessonArt';
import { LessonDialog } from './LessonDialog';
import { lessonValues } from './lessonValues';
import { bodyPoint, builtInShown, farmShown, iconShown, type ShownLesson, type ShownSlide } from './shownLesson';
import { SlideDialog } from './SlideDialog';
import { scrollBox, scrollPage, takesText, viewerMove } from './viewerKeys';

function SlideView({ slide }: { slide: ShownSlide }) {
  const photo = safePhoto(slide.photo);
  return (
    <div className="tr-slide">
      <div className="tr-art">{photo ? <img src={photo} alt={slide.title} /> : <LessonArt art={slide.art ?? 'note'} label={slide.title} figure={slide.figure} />}</div>
      <div className="tr-text">
        {slide.stage ? <span className="tr-stage">{slide.stage}</span> : null}
        <h2>{slide.title}</h2>
        <ul>
          {slide.body.map((line, i) => {
            const point = bodyPoint(line);
            return (
              <li key={i} className={point.sub ? 'sub' : undefined}>
                {point.text}
              </li>
            );
          })}
        </ul>
        {slide.sources ? (
          <ol className="tr-sources">
            {slide.sources.map((source, i) => (
              <li key={i}>
                <strong>{source.label}</strong>
                {/* An address to read or copy, never a link. */}
                <div className="tr-url" dir="ltr">
                  {source.url}
                </div>
              </li>
            ))}
          </ol>
        ) : null}
        {slide.tip ? <div className="tr-tip">{'💡 ' + slide.tip}</div> : null}
      </div>
    </div>
  );
}

export function LessonViewer({ id }: { id: number }) {
  const { repo, settings, go } = useApp();
  const { lang, t } = useI18n();
  const { run } = useRun();
  const builtIn = builtInOf(id);
  const [farmLesson, reload, loadError] = useLoad(async () => (builtIn ? null : ((await repo.getLesson(id)) ?? null)), [id]);
  const [index, setIndex] = useState(0);
  const [presenting, setPresenting] = useState(false);
  const [dialog, setDialog] = useState<'lesson' | 'addSlide' | 'editSlide' | null>(null);
  // The position an added slide will take once the lesson is read again.
  const [awaited, setAwaited] = useState<number | null>(null);
  // A moved slide and its new position, taken once the lesson read again has it there.
  const [moved, setMoved] = useState<{ id: number; to: number } | null>(null);
  const viewRef = useRef<HTMLDivElement>(null);

  const shown: ShownLesson | null | undefined = builtIn
    ? builtInShown(builtIn, lang, lessonValues(settings), t)
    : farmLesson === undefined
      ? undefined
      : farmLesson && farmShown(farmLesson);
  const count = shown?.slides.length ?? 0;
  const at = Math.max(0, Math.min(index, count - 1));

  useEffect(() => {
    if (awaited !== null && count > awaited) {
      setIndex(awaited);
      setAwaited(null);
    }
  }, [awaited, count]);

  // Before paint, so the old lesson is never shown at the new position.
  useLayoutEffect(() => {
    if (moved && Number(farmLesson?.slides[moved.to]?.id) === moved.id) {
      setIndex(moved.to);
      setMoved(null);
    }
  }, [moved, farmLesson]);

  // Another slide, or the presentation opened or closed, starts at its top.
  useLayoutEffect(() => {
    const box = scrollBox(viewRef.current);
    if (box) box.scrollTop = 0;
  }, [at, presenting]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.altKey || isModalOpen() || takesText(event.target)) return;
      const move = viewerMove(event.key, lang);
      if (!move) return;
      event.preventDefault();
      if (move === 'pageDown' || move === 'pageUp') {
        // A slide longer than the window is read to its end first; the bar may stand over the bottom.
        const box = scrollBox(viewRef.current);
        const bar = viewRef.current?.querySelector('.tr-nav');
        const covered = bar && getComputedStyle(bar).position === 'sticky' ? bar.getBoundingClientRect().height : 0;
        if (box && scrollPage(box, move === 'pageDown' ? 1 : -1, covered)) return;
      }
      if (move === 'exit') setPresenting(false);
      else if (move === 'first') setIndex(0);
      else {
        const step = move === 'next' || move === 'pageDown' ? 1 : -1;
        setIndex((i) => Math.max(0, Math.min(Math.min(i, count - 1) + step, count - 1)));
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [lang, count]);

  if (shown === undefined) {
    return loadError === undefined ? <Empty>{t('loading')}</Empty> : <Pending error={loadError} onRetry={reload} />;
  }
  if (shown === null) return <Empty>—</Empty>;
  const slide = shown.slides[at];
  const mine = !builtIn && farmLesson ? farmLesson : null;

  const copy = () => {
    let newId = 0;
    void run(async () => {
      newId = await repo.importLesson({
        title: shown.title,
        subtitle: shown.subtitle,
        icon: shown.icon,
        slides: shown.slides
          .filter((s) => !s.sources)
          .map((s) => ({ title: s.title, stage: s.stage ?? null, body: s.body, tip: s.tip ?? null, art: s.art ?? null })),
      });
    }, t('copied')).then((done) => done && go('training', newId));
  };

  const deleteLesson = async () => {
    if (!mine || !(await confirmDialog(t('confirmDelete')))) return;
    if (await run(() => repo.deleteLesson(mine.id))) go('training');
  };

  const moveSlide = async (step: -1 | 1) => {
    if (!mine || !slide?.id) return;
    const id = slide.id;
    if (await run(() => repo.moveSlide(mine.id, id, step), null)) setMoved({ id, to: at + step });
  };

  const deleteSlide = async () => {
    if (!slide?.id || !(await confirmDialog(t('confirmDelete')))) return;
    await run(() => repo.deleteSlide(slide.id!));
  };

  return (
    <div ref={viewRef} className={presenting ? 'page tr-present' : 'page tr-page'}>
      {presenting ? (
        <button type="button" className="tr-exit" title="Esc" aria-label="Esc" onClick={() => setPresenting(false)}>
          ✕
        </button>
      ) : (
        <>
          <PageHead title={`${iconShown(shown.icon)} ${shown.title}`} load={[farmLesson, reload, loadError]}>
            <button type="button" className="btn primary" disabled={count === 0} onClick={() => setPresenting(true)}>
              {'▶ ' + t('present')}
            </button>
            {builtIn ? (
              <button type="button" className="btn" onClick={copy}>
                {'📝 ' + t('copyToEdit')}
              </button>
            ) : (
              <>
                <button type="button" className="btn" onClick={() => setDialog('addSlide')}>
                  {'+ ' + t('addSlide')}
                </button>
                <button type="button" className="btn" onClick={() => setDialog('lesson')}>
                  {'✏️ ' + t('editCourse')}
                </button>
                <button type="button" className="btn danger" title={t('delete')} aria-label={t('delete')} onClick={() => void deleteLesson()}>
                  🗑
                </button>
              </>
            )}
          </PageHead>
          {shown.subtitle ? <p className="muted">{shown.subtitle}</p> : null}
        </>
      )}
      {!slide ? (
        <Card>
          <Empty>{t('noSlides')}</Empty>
        </Card>
      ) : (
        <>
          <SlideView key={at} slide={slide} />
          <div className="tr-nav">
            <button type="button" className="btn" disabled={at === 0} onClick={() => setIndex(at - 1)}>
              {(lang === 'ar' ? '→ ' : '← ') + t('prev')}
            </button>
            <div className="tr-middle">
              <div className="tr-dots">
                {shown.slides.map((_, i) => (
                  <button
                    key={i}
                    type="button"
                    className={i === at ? 'on' : i < at ? 'done' : undefined}
                    aria-label={`${i + 1}`}
                    aria-current={i === at ? 'step' : undefined}
                    onClick={() => setIndex(i)}
                  />
                ))}
              </div>
              <span className="muted tr-pos" dir="ltr">{`${at + 1} / ${count}`}</span>
            </div>
            <button type="button" className="btn primary" disabled={at === count - 1} onClick={() => setIndex(at + 1)}>
              {t('next') + (lang === 'ar' ? ' ←' : ' →')}
            </button>
          </div>
          {mine && !presenting ? (
            <div className="tr-edit">
              <button type="button" className="btn small" onClick={() => setDialog('editSlide')}>
                {'✏️ ' + t('editSlide')}
              </button>
              <button type="button" className="btn small" disabled={at === 0} onClick={() => void moveSlide(-1)}>
                {'⇡ ' + t('moveUp')}
              </button>
              <button type="button" className="btn small" disabled={at === count - 1} onClick={() => void moveSlide(1)}>
                {'⇣ ' + t('moveDown')}
              </button>
              <button type="button" className="btn small" onClick={() => void deleteSlide()}>
                {'🗑 ' + t('delete')}
              </button>
            </div>
          ) : null}
        </>
      )}
      {mine && dialog === 'lesson' ? (
        <LessonDialog
          lesson={{ id: mine.id, title: mine.title, subtitle: mine.subtitle ?? '', icon: mine.icon ?? '' }}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {mine && (dialog === 'addSlide' || (dialog === 'editSlide' && slide)) ? (
        <SlideDialog
          lessonId={mine.id}
          slide={dialog === 'editSlide' ? slide : undefined}
          onClose={() => setDialog(null)}
          onSaved={() => dialog === 'addSlide' && setAwaited(count)}
        />
      ) : null}
    </div>
  );
}
